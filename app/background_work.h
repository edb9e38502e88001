// Blocking work (a fetch from the notice server) run on threads of its own, each result handed
// back to the window thread with a queued call, so that the window goes on answering clicks
// while the work runs.
//
// While any work runs the application shows the busy cursor. Every piece of work is given a
// cancel flag; stopAll() (and the destructor) sets it, waits for every thread to end and drops
// the results still on their way, so the work must watch the flag or end by itself within its
// bounds. run() and stopAll() are for the window thread; `work` runs on its own thread and
// `done` on the window thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <QObject>

namespace nc {

class BackgroundWork : public QObject {
  Q_OBJECT

 public:
  explicit BackgroundWork(QObject* parent = nullptr);
  ~BackgroundWork() override;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Runs `work` on a new thread and, once it has returned, `done` with its result on the window
  // thread.
  template <typename Result>
  void run(std::function<Result(const std::atomic<bool>& cancel)> work, std::function<void(Result)> done) {
    start([work = std::move(work), done = std::move(done)](const std::atomic<bool>& cancel) {
      auto result = std::make_shared<Result>(work(cancel));
      return std::function<void()>([done, result] { done(std::move(*result)); });
    });
  }

  // Work started and not yet handed back.
  std::size_t running() const { return threads_.size(); }

  // Cancels every piece of work running, waits for its thread and drops its result. Work run
  // later starts afresh.
  void stopAll();

 private:
  // `job` runs on the work's thread and returns what the window thread runs with its result.
  using Job = std::function<std::function<void()>(const std::atomic<bool>& cancel)>;
  void start(Job job);
  // On the window thread once the work `id` has returned.
  void finish(int id, const std::function<void()>& deliver);
  void showBusy(bool busy);

  std::atomic<bool> cancel_{false};
  std::map<int, std::thread> threads_;  // window thread only
  int nextId_ = 0;
  bool busyShown_ = false;
};

}  // namespace nc
