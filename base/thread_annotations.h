// Lock annotations for Clang's thread-safety analysis (-Wthread-safety), in the manner of
// leveldb's port/thread_annotations.h. They state which mutex guards a member and which mutex a
// function needs, takes or gives back; a clang build with NC_THREAD_SAFETY_ANALYSIS=ON checks
// every access against them. Under other compilers they expand to nothing.
//
// The standard library's mutexes carry no annotations, so the analysis sees only nc::Mutex and
// its locks (base/mutex.h). Members guarded by a std::mutex are not checked.
#pragma once

#if defined(__clang__)
#define NC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define NC_THREAD_ANNOTATION(x)
#endif

// On a class: its objects are capabilities (a mutex); `x` names the kind in messages.
#define CAPABILITY(x) NC_THREAD_ANNOTATION(capability(x))
// On a class: an object that holds a capability for its lifetime (a scoped lock).
#define SCOPED_CAPABILITY NC_THREAD_ANNOTATION(scoped_lockable)

// On a member: read and written only while `x` is held.
#define GUARDED_BY(x) NC_THREAD_ANNOTATION(guarded_by(x))
// On a pointer member: what it points to is read and written only while `x` is held.
#define PT_GUARDED_BY(x) NC_THREAD_ANNOTATION(pt_guarded_by(x))

// Lock order between mutexes.
#define ACQUIRED_BEFORE(...) NC_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) NC_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))

// On a function: the caller must hold (REQUIRES) or must not hold (EXCLUDES) these.
#define REQUIRES(...) NC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) NC_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define EXCLUDES(...) NC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// On a function: it takes, gives back, or tries to take (true on success) these; with no
// argument, the object the member function is called on.
#define ACQUIRE(...) NC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) NC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) NC_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))

// On a function: it checks at run time that the capability is held (the analysis trusts it).
#define ASSERT_CAPABILITY(x) NC_THREAD_ANNOTATION(assert_capability(x))
// On a function: it returns a reference to the capability `x`.
#define RETURN_CAPABILITY(x) NC_THREAD_ANNOTATION(lock_returned(x))

// On a function: the analysis does not look inside it. Say why wherever it is used.
#define NO_THREAD_SAFETY_ANALYSIS NC_THREAD_ANNOTATION(no_thread_safety_analysis)
