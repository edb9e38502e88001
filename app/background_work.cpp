/*
 * Each job runs on its own std::thread under a rising id, and its result is posted back to the
 * window thread. There finish() joins and forgets that thread before running the delivery. The
 * busy cursor is pushed when work starts and popped when no thread remains.
 */
#include "app/background_work.h"

#include <QCursor>
#include <QGuiApplication>

namespace nc {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
  stopAll();
}

void BackgroundWork::start(Job job) {
  const int id = nextId_++;
  threads_.emplace(id, std::thread([this, id, job = std::move(job)] {
                     std::function<void()> deliver = job(cancel_);
                     // Runs on the window thread; the thread has nothing left to do by then.
                     QMetaObject::invokeMethod(
                         this, [this, id, deliver = std::move(deliver)] { finish(id, deliver); }, Qt::QueuedConnection);
                   }));
  showBusy(true);
}

void BackgroundWork::finish(int id, const std::function<void()>& deliver) {
  const auto thread = threads_.find(id);
  if (thread == threads_.end()) return;  // stopped meanwhile: the result is dropped
  thread->second.join();
  threads_.erase(thread);
  if (threads_.empty()) showBusy(false);
  deliver();
}

void BackgroundWork::stopAll() {
  cancel_ = true;
  // The threads are joined while cancel_ is set. Their queued finish() calls arrive later, find no
  // entry and are dropped; nextId_ is not reset, so they never match newer work.
  for (auto& [id, thread] : threads_) thread.join();
  threads_.clear();
  cancel_ = false;
  showBusy(false);
}

void BackgroundWork::showBusy(bool busy) {
  // busyShown_ keeps each override-cursor push paired with one restore.
  if (busy == busyShown_) return;
  busyShown_ = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace nc
