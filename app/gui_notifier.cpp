/*
 * Shows core messages as boxes on the window thread. A call from another thread posts a lambda to
 * the window thread, then sleeps on shown_ until that lambda sets its shared done flag or close()
 * sets closed_. Both flags are read and written under mutex_.
 */
#include "app/gui_notifier.h"

#include <memory>

#include <QThread>

#include "app/qt_text.h"
#include "app/window_services.h"

namespace nc {

GuiNotifier::GuiNotifier(WindowServices& services, QObject* parent) : QObject(parent), services_(services) {}

GuiNotifier::~GuiNotifier() {
  close();
}

void GuiNotifier::showMessage(const Text& message, MessageIcon icon) {
  if (QThread::currentThread() == thread()) {
    {
      MutexLock lock(mutex_);
      // The lock is released before the box opens, so close() from another thread never waits on
      // an open box.
      if (closed_) return;
    }
    services_.showMessage(toQString(message), icon);
    return;
  }

  MutexLock lock(mutex_);
  if (closed_) return;
  // Shared, so the posted lambda can still write it after a caller released by close() has
  // returned.
  auto done = std::make_shared<bool>(false);  // read and written under mutex_
  const QString text = toQString(message);
  // Runs on the window thread; a nested message loop keeps the window alive meanwhile.
  QMetaObject::invokeMethod(
      this,
      [this, text, icon, done] {
        bool closed;
        {
          MutexLock lock(mutex_);
          closed = closed_;
        }
        if (!closed) services_.showMessage(text, icon);
        MutexLock lock(mutex_);
        *done = true;
        shown_.notifyAll();
      },
      Qt::QueuedConnection);
  shown_.wait(mutex_, [&]() REQUIRES(mutex_) { return closed_ || *done; });
}

void GuiNotifier::close() {
  MutexLock lock(mutex_);
  closed_ = true;
  shown_.notifyAll();
}

}  // namespace nc
