// Keeps memory the program frees for its own next allocations. A download allocates and frees a
// page-sized buffer or two for every chapter on every worker thread; glibc's default hands the
// top of each thread's heap back to the system after such a free and faults it in again for the
// next page, which costs more than the page itself at high rates.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nc {

// Free space at the top of a heap that is kept rather than returned to the system.
inline constexpr int kKeptFreeHeapBytes = 64 << 20;

// Call once at start, before any thread is made.
inline void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, kKeptFreeHeapBytes);
#endif
}

}  // namespace nc
