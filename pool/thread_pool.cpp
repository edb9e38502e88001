#include "pool/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <utility>

#include "base/mutex.h"
#include "pool/event.h"
#include "pool/packet_queue.h"
#include "pool/thread_set.h"

namespace nc {
namespace {

constexpr int kStepMs = 20;                 // slice of every message-processing wait
constexpr int kManagerEndSteps = 21;        // shutdown waits this many steps for the manager
constexpr int kCreateUndoSteps = 11;        // a failed create waits this many steps for the manager
constexpr int kMaxConsecutiveFailures = 5;  // thread creations in a row before giving up
constexpr int kMessagesEveryExitMarkers = 100;
constexpr std::size_t kSmallestStack = 8192;
constexpr std::size_t kCreateStackGranularity = 4096;
constexpr std::size_t kSetStackGranularity = 8192;
constexpr std::size_t kManagerStack = 64 * 1024;
// How long create waits for the next of its permanent workers to begin: the base and, on top,
// so much for each worker it started.
constexpr int kWorkersStartWaitMs = 1000;
constexpr int kWorkersStartWaitPerWorkerMs = 2;

using Clock = std::chrono::steady_clock;

long long elapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// A stack size as the pool keeps it: 1 .. kSmallestStack - 1 becomes kSmallestStack, a larger one
// is rounded down to a multiple of `granularity`, 0 (the default) stays.
std::size_t roundedStackSize(std::size_t bytes, std::size_t granularity) {
  if (bytes > 0 && bytes < kSmallestStack) return kSmallestStack;
  return bytes - bytes % granularity;
}

// A joinable POSIX thread, so that the stack size can be chosen.
ThreadPool::ThreadJoiner startPosixThread(std::function<void()> body, std::size_t stackSize) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return {};
  if (stackSize != 0) pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
  auto heapBody = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread;
  int result = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(argument));
        (*owned)();
        return nullptr;
      },
      heapBody.get());
  pthread_attr_destroy(&attributes);
  if (result != 0) return {};
  heapBody.release();  // the thread owns it now
  return [thread] { pthread_join(thread, nullptr); };
}

}  // namespace

// Everything the pool's threads share; each thread holds a reference of its own.
struct ThreadPool::Shared : std::enable_shared_from_this<ThreadPool::Shared> {
  std::atomic<int> state{kIdle};
  std::atomic<int> accepting{0};
  // Workers of the current generation asked for and not yet ended, counted from the moment they
  // are asked for: a thread slow to start is already a worker, so the manager never overshoots.
  std::atomic<int> threadCount{0};
  std::atomic<int> startedWorkers{0};  // of those, the ones whose thread has begun
  std::atomic<int> busyCount{0};
  std::atomic<int> queuedCount{0};
  std::atomic<int> maxThreads{0};
  std::atomic<int> idleTimeoutMs{0};
  std::atomic<std::size_t> stackSize{0};

  // The "handles": replaced by create, taken out (and closed) by whoever takes the pool down.
  // `generation` counts the pools that create made; a thread started for one generation that
  // has ended since (a worker that started too late, a manager that outlived its pool) ends at
  // once instead of joining or taking down the next one.
  Mutex handlesMutex;
  std::uint64_t generation GUARDED_BY(handlesMutex) = 0;
  std::shared_ptr<PacketQueue> port GUARDED_BY(handlesMutex);
  std::shared_ptr<Event> needThreadsEvent GUARDED_BY(handlesMutex);
  std::shared_ptr<Event> threadStartedEvent GUARDED_BY(handlesMutex);
  std::shared_ptr<Event> taskDoneEvent GUARDED_BY(handlesMutex);
  std::shared_ptr<Event> pauseGate GUARDED_BY(handlesMutex);
  std::shared_ptr<Event> managerEnded GUARDED_BY(handlesMutex);

  Mutex hooksMutex;
  std::function<void()> messagePump GUARDED_BY(hooksMutex);
  ThreadStarter starter GUARDED_BY(hooksMutex) = startPosixThread;

  // Every thread started and not yet joined.
  ThreadSet threads;

  template <typename T>
  std::shared_ptr<T> get(std::shared_ptr<T> Shared::*slot) {
    MutexLock lock(handlesMutex);
    return this->*slot;
  }

  template <typename T>
  std::shared_ptr<T> take(std::shared_ptr<T> Shared::*slot) {
    MutexLock lock(handlesMutex);
    return std::exchange(this->*slot, nullptr);
  }

  void processMessages() {
    std::function<void()> pump;
    {
      MutexLock lock(hooksMutex);
      pump = messagePump;
    }
    if (pump) pump();
  }

  // Starts a thread of `ofGeneration` and keeps it in the thread set. The thread reports its
  // end there and wakes its manager, which joins it.
  bool startThread(std::function<void()> body, std::size_t stack, std::uint64_t ofGeneration) {
    ThreadStarter start;
    {
      MutexLock lock(hooksMutex);
      start = starter;
    }
    const std::uint64_t id = threads.add(ofGeneration);
    auto self = shared_from_this();
    ThreadJoiner joiner = start(
        [self, id, ofGeneration, body = std::move(body)] {
          body();
          self->threads.ended(id);
          self->wakeManager(ofGeneration);
        },
        stack);
    const bool started = static_cast<bool>(joiner);
    threads.started(id, std::move(joiner));
    return started;
  }

  void wakeManager(std::uint64_t ofGeneration) {
    std::shared_ptr<Event> need;
    {
      MutexLock lock(handlesMutex);
      if (generation == ofGeneration) need = needThreadsEvent;
    }
    if (need) need->set();
  }

  bool growthWanted() const {
    int threads = threadCount.load();
    return threads < maxThreads.load() && busyCount.load() + queuedCount.load() > threads;
  }

  void signal(std::shared_ptr<Event> Shared::*slot) {
    if (auto event = get(slot)) event->set();
  }

  std::uint64_t currentGeneration() {
    MutexLock lock(handlesMutex);
    return generation;
  }

  // The queue is read under the handles lock, so a pool taken down meanwhile refuses the packet
  // and the count of queued tasks is left as it was.
  bool postPacket(TaskPacket packet, bool ahead = false) {
    bool posted = false;
    {
      MutexLock lock(handlesMutex);
      if (state.load() != kRunning || !port) return false;
      ++queuedCount;
      posted = port->push(std::move(packet), ahead);
      if (!posted) --queuedCount;
    }
    if (growthWanted()) signal(&Shared::needThreadsEvent);
    return posted;
  }

  // Counts the worker, then starts its thread; a start that fails takes the count back.
  bool startWorker(bool temporary, std::uint64_t ofGeneration) {
    {
      MutexLock lock(handlesMutex);
      if (generation != ofGeneration) return false;
      ++threadCount;
    }
    auto self = shared_from_this();
    if (startThread([self, temporary, ofGeneration] { self->workerProc(temporary, ofGeneration); }, stackSize.load(),
                    ofGeneration)) {
      return true;
    }
    releaseWorker(ofGeneration);
    return false;
  }

  // One worker of `ofGeneration` fewer. The last one out takes the pool down, except while
  // create runs: a failed create undoes everything itself.
  void releaseWorker(std::uint64_t ofGeneration) {
    {
      MutexLock lock(handlesMutex);
      if (generation != ofGeneration) return;
      if (--threadCount != 0 || state.load() == kCreating) return;
    }
    takeDown(ofGeneration);
  }

  void workerProc(bool temporary, std::uint64_t ofGeneration) {
    // The handles of this pool generation; a closed queue or event releases its waiters, so
    // holding them is the same as reading them afresh for every task.
    std::shared_ptr<PacketQueue> queue;
    std::shared_ptr<Event> gate;
    std::shared_ptr<Event> taskDone;
    {
      MutexLock lock(handlesMutex);
      // A worker of a generation that has ended was uncounted with it.
      if (generation != ofGeneration || !port) return;
      ++startedWorkers;
      queue = port;
      gate = pauseGate;
      taskDone = taskDoneEvent;
    }
    if (state.load() != kShuttingDown) signal(&Shared::threadStartedEvent);
    while (true) {
      std::optional<TaskPacket> packet = queue->pop(temporary ? idleTimeoutMs.load() : PacketQueue::kInfinite);
      if (gate) gate->wait(Event::kInfinite);
      if (accepting.load() != 1 || !packet || packet->exitMarker) break;
      ++busyCount;
      --queuedCount;
      if (packet->task) {
        packet->task();
      } else {
        packet->routine(packet->first, packet->second);
      }
      --busyCount;
      if (taskDone) taskDone->set();
    }
    releaseWorker(ofGeneration);
  }

  // Run by the last worker: closes every handle once and returns the pool to idle. Nothing
  // happens when a late worker of the same generation has joined since.
  void takeDown(std::uint64_t ofGeneration) {
    std::shared_ptr<PacketQueue> queue;
    std::shared_ptr<Event> events[4];
    {
      MutexLock lock(handlesMutex);
      if (generation != ofGeneration || threadCount.load() != 0) return;
      ++generation;
      queue = std::exchange(port, nullptr);
      events[0] = std::exchange(taskDoneEvent, nullptr);
      events[1] = std::exchange(pauseGate, nullptr);
      events[2] = std::exchange(needThreadsEvent, nullptr);
      events[3] = std::exchange(threadStartedEvent, nullptr);
    }
    if (queue) queue->close();
    for (auto& event : events) {
      if (!event) continue;
      if (event == events[3]) event->set();
      event->close();
    }
    accepting = 0;
    resetCounts();
    state.exchange(kIdle);
  }

  void resetCounts() {
    threadCount = 0;
    startedWorkers = 0;
    busyCount = 0;
    queuedCount = 0;
  }

  // The first step of create: a new generation with fresh handles. Returns the generation.
  std::uint64_t openHandles() {
    MutexLock lock(handlesMutex);
    const std::uint64_t opened = ++generation;
    port = std::make_shared<PacketQueue>();
    needThreadsEvent = std::make_shared<Event>(Event::Reset::automatic, false);
    threadStartedEvent = std::make_shared<Event>(Event::Reset::automatic, false);
    taskDoneEvent = std::make_shared<Event>(Event::Reset::automatic, false);
    pauseGate = std::make_shared<Event>(Event::Reset::manual, true);
    managerEnded = std::make_shared<Event>(Event::Reset::manual, false);
    return opened;
  }

  // Starts the manager of `ofGeneration`. When its thread cannot be made, takes the handles out
  // again (nothing waits on them yet) and returns false.
  bool startManager(std::uint64_t ofGeneration) {
    auto self = shared_from_this();
    auto managerBody = [self, ofGeneration, need = get(&Shared::needThreadsEvent), ended = get(&Shared::managerEnded)] {
      self->managerProc(ofGeneration, need, ended);
    };
    if (startThread(managerBody, kManagerStack, ofGeneration)) return true;
    for (auto slot : {&Shared::needThreadsEvent, &Shared::threadStartedEvent, &Shared::taskDoneEvent,
                      &Shared::pauseGate, &Shared::managerEnded}) {
      take(slot);
    }
    take(&Shared::port);
    return false;
  }

  // Starts up to `minimum` permanent workers of `ofGeneration`, giving up after
  // kMaxConsecutiveFailures failed starts in a row. Returns how many were started.
  int startPermanentWorkers(int minimum, std::uint64_t ofGeneration, bool pumpMessages) {
    int created = 0;
    int failures = 0;
    for (int attempt = 0; attempt < minimum && failures < kMaxConsecutiveFailures; ++attempt) {
      if (startWorker(false, ofGeneration)) {
        ++created;
        failures = 0;
      } else {
        ++failures;
      }
      if (pumpMessages) processMessages();
    }
    return created;
  }

  // Waits until the threads of the `created` workers have begun, for as long as one of them
  // begins within the wait.
  void awaitStartedWorkers(int created, bool pumpMessages) {
    if (created <= 0) return;
    auto started = get(&Shared::threadStartedEvent);
    while (started && startedWorkers.load() < created &&
           started->wait(created * kWorkersStartWaitPerWorkerMs + kWorkersStartWaitMs)) {
      if (pumpMessages) processMessages();
    }
  }

  // Whether the pool being created keeps running: true once a worker has begun. Decided under
  // the handles lock: a worker that starts after this either counts here or, the generation
  // having moved on, ends at once (its count goes with the generation).
  bool keepCreatedPool() {
    MutexLock lock(handlesMutex);
    if (startedWorkers.load() != 0) return true;
    ++generation;
    threadCount = 0;
    return false;
  }

  // Undoes a create of which no worker began: lets the manager see that the pool is not running,
  // then closes every handle and returns the pool to idle.
  void undoCreate(bool pumpMessages) {
    if (auto need = get(&Shared::needThreadsEvent)) {
      need->set();
      for (int step = 0; step < kCreateUndoSteps && !need->wait(kStepMs); ++step) {
        if (pumpMessages) processMessages();
      }
    }
    if (auto need = take(&Shared::needThreadsEvent)) need->close();
    if (auto queue = take(&Shared::port)) queue->close();
    for (auto slot : {&Shared::threadStartedEvent, &Shared::taskDoneEvent, &Shared::pauseGate}) {
      if (auto event = take(slot)) event->close();
    }
    take(&Shared::managerEnded);
    accepting = 0;
    state.exchange(kIdle);
  }

  // `need` and `ended` are handed over by create: a manager thread that starts late may find
  // them already taken out by a shutdown.
  void managerProc(std::uint64_t ofGeneration, std::shared_ptr<Event> need, std::shared_ptr<Event> ended) {
    // Nothing to do before create has finished (or given up, which moves the generation on).
    do {
      need->wait(Event::kInfinite);
    } while (state.load() == kCreating && currentGeneration() == ofGeneration);
    int failures = 0;
    while (state.load() == kRunning && currentGeneration() == ofGeneration) {
      threads.reapEnded();  // temporary workers that ended wake the manager for this
      if (growthWanted()) {
        // The new worker counts at once, so the next look at growthWanted needs no wait for it.
        if (startWorker(true, ofGeneration)) {
          failures = 0;
        } else if (++failures >= kMaxConsecutiveFailures) {
          maxThreads = threadCount.load();
          failures = 0;
        }
      } else if (auto need = get(&Shared::needThreadsEvent)) {
        need->wait(Event::kInfinite);
      } else {
        break;
      }
      if (auto gate = get(&Shared::pauseGate)) gate->wait(Event::kInfinite);
    }
    ended->set();
  }
};

ThreadPool::ThreadPool() : shared_(std::make_shared<Shared>()) {}

ThreadPool::~ThreadPool() {
  shutdown(2);
  shared_->accepting = 0;  // also when an earlier shutdown in mode 3 left tasks queued
  shared_->threads.joinAll();
}

bool ThreadPool::create(int minThreads, int maxThreads, int idleTimeoutMs, bool processMessages,
                        std::size_t stackSize) {
  Shared& s = *shared_;
  int expected = kIdle;
  if (!s.state.compare_exchange_strong(expected, kCreating)) return false;
  s.threads.reapEnded();  // threads of an earlier pool that ended without a waiting shutdown

  const int minimum = std::max(1, minThreads);
  s.maxThreads = std::max(minimum, maxThreads);
  s.idleTimeoutMs = std::max(kMinIdleTimeoutMs, idleTimeoutMs);
  s.stackSize = roundedStackSize(stackSize, kCreateStackGranularity);

  const std::uint64_t generation = s.openHandles();
  if (!s.startManager(generation)) {
    s.state = kIdle;
    return false;
  }
  s.accepting = 1;
  s.resetCounts();
  const int created = s.startPermanentWorkers(minimum, generation, processMessages);
  s.awaitStartedWorkers(created, processMessages);
  if (s.keepCreatedPool()) {
    s.state.exchange(kRunning);
    return true;
  }
  // Nothing started.
  s.undoCreate(processMessages);
  return false;
}

bool ThreadPool::shutdown(int mode, int timeoutMs, bool processMessages) {
  Shared& s = *shared_;
  int expected = kRunning;
  std::uint64_t generation = 0;  // of the pool this call takes down
  {
    MutexLock lock(s.handlesMutex);
    if (s.state.compare_exchange_strong(expected, kShuttingDown)) generation = s.generation;
  }
  if (expected != kRunning) {
    if (expected == kIdle) s.threads.reapEnded();
    return expected == kIdle;
  }
  if (mode < 0 || mode > 3) mode = 0;
  if (mode == 0 || mode == 2) s.accepting = 0;

  for (auto slot :
       {&Shared::taskDoneEvent, &Shared::threadStartedEvent, &Shared::needThreadsEvent, &Shared::pauseGate}) {
    s.signal(slot);
  }
  if (auto ended = s.take(&Shared::managerEnded)) {
    for (int step = 0; step < kManagerEndSteps && !ended->wait(kStepMs); ++step) {
      if (processMessages) s.processMessages();
    }
  }
  auto started = s.get(&Shared::threadStartedEvent);
  if (started) {
    while (s.state.load() == kShuttingDown && started->wait(0)) {
    }
  }
  if (auto queue = s.get(&Shared::port)) {
    int markers = s.threadCount.load() + 1;
    for (int i = 0; i < markers; ++i) {
      queue->push(TaskPacket::exit());
      if (processMessages && (i + 1) % kMessagesEveryExitMarkers == 0) s.processMessages();
    }
  }
  if (mode == 2 || mode == 3) return true;

  Clock::time_point begin = Clock::now();
  bool timedOut = false;
  while (s.state.load() == kShuttingDown) {
    if (!started) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (processMessages) {
      started->wait(kStepMs);
      s.processMessages();
      timedOut = timeoutMs > 0 && elapsedMs(begin) > timeoutMs;
    } else {
      timedOut = !started->wait(timeoutMs > 0 ? timeoutMs : Event::kInfinite);
    }
    if (timedOut) break;
  }
  if (timedOut && s.state.load() != kIdle) return false;
  // Every worker of this pool has left its loop and the manager ends on the closed events:
  // joining them takes no longer than their last steps.
  s.threads.joinGeneration(generation);
  return true;
}

void ThreadPool::pause() {
  if (state() != kRunning) return;
  if (auto gate = shared_->get(&Shared::pauseGate)) gate->reset();
}

void ThreadPool::resume() {
  if (state() != kRunning) return;
  shared_->signal(&Shared::pauseGate);
}

bool ThreadPool::waitResumed(int timeoutMs) {
  if (state() != kRunning) return false;
  auto gate = shared_->get(&Shared::pauseGate);
  return gate && gate->wait(timeoutMs > 0 ? timeoutMs : Event::kInfinite);
}

bool ThreadPool::post(TaskRoutine routine, std::int32_t first, std::int32_t second) {
  if (routine == nullptr) return false;
  TaskPacket packet;
  packet.routine = routine;
  packet.first = first;
  packet.second = second;
  return shared_->postPacket(std::move(packet));
}

bool ThreadPool::postAddress(std::uintptr_t routineAddress, std::int32_t first, std::int32_t second) {
  return post(reinterpret_cast<TaskRoutine>(routineAddress), first, second);
}

bool ThreadPool::post(std::function<void()> task) {
  if (!task) return false;
  TaskPacket packet;
  packet.task = std::move(task);
  return shared_->postPacket(std::move(packet));
}

bool ThreadPool::postAhead(std::function<void()> task) {
  if (!task) return false;
  TaskPacket packet;
  packet.task = std::move(task);
  return shared_->postPacket(std::move(packet), /*ahead=*/true);
}

bool ThreadPool::waitTaskDone(int timeoutMs, bool processMessages) {
  Shared& s = *shared_;
  if (s.state.load() != kRunning) return false;
  auto done = s.get(&Shared::taskDoneEvent);
  if (!done) return false;
  if (!processMessages) return done->wait(timeoutMs > 0 ? timeoutMs : Event::kInfinite);
  Clock::time_point begin = Clock::now();
  while (true) {
    s.processMessages();
    if (done->wait(kStepMs)) return s.state.load() == kRunning;
    if (timeoutMs > 0 && elapsedMs(begin) > timeoutMs) return false;
  }
}

void ThreadPool::signalTaskDone() {
  if (state() == kRunning) shared_->signal(&Shared::taskDoneEvent);
}

int ThreadPool::idleCount() const {
  return shared_->threadCount.load() - shared_->busyCount.load();
}
int ThreadPool::busyCount() const {
  return shared_->busyCount.load();
}
int ThreadPool::queuedCount() const {
  return shared_->queuedCount.load();
}
int ThreadPool::threadCount() const {
  return shared_->threadCount.load();
}
int ThreadPool::maxThreads() const {
  return shared_->maxThreads.load();
}
bool ThreadPool::isIdle() const {
  return shared_->queuedCount.load() == 0 && shared_->busyCount.load() == 0;
}
int ThreadPool::state() const {
  return shared_->state.load();
}
int ThreadPool::idleTimeoutMs() const {
  return shared_->idleTimeoutMs.load();
}
std::size_t ThreadPool::stackSize() const {
  return shared_->stackSize.load();
}

void ThreadPool::setMaxThreads(int count) {
  Shared& s = *shared_;
  if (s.state.load() != kRunning) return;
  s.maxThreads = std::max(1, count);
  if (s.growthWanted()) s.signal(&Shared::needThreadsEvent);
}

void ThreadPool::setIdleTimeout(int ms) {
  if (state() != kRunning) return;
  shared_->idleTimeoutMs = std::max(kMinIdleTimeoutMs, ms);
}

void ThreadPool::setStackSize(std::size_t bytes) {
  if (state() != kRunning) return;
  shared_->stackSize = roundedStackSize(bytes, kSetStackGranularity);
}

void ThreadPool::setMessagePump(std::function<void()> pump) {
  MutexLock lock(shared_->hooksMutex);
  shared_->messagePump = std::move(pump);
}

void ThreadPool::setThreadStarter(ThreadStarter starter) {
  MutexLock lock(shared_->hooksMutex);
  shared_->starter = starter ? std::move(starter) : ThreadStarter(startPosixThread);
}

ThreadPool::ThreadJoiner ThreadPool::joinerOf(std::thread thread) {
  auto owned = std::make_shared<std::thread>(std::move(thread));
  return [owned] {
    if (owned->joinable()) owned->join();
  };
}

}  // namespace nc
