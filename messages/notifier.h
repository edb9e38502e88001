// Shows a message to the user and waits until it has been closed.
//
// The messages composed from the services' results reach the user through this interface: the
// window shows a modal message box, tests record it. showMessage may be called from any thread
// (a crawl's closing message is shown from the crawl thread); an implementation that must show
// the message on another thread blocks the caller until the message is closed. Never called
// while a lock is held.
#pragma once

#include "text/text.h"

namespace nc {

enum class MessageIcon { information, error };

class Notifier {
 public:
  virtual ~Notifier() = default;

  // Shows `message` (code page 936) with `icon`; returns once the user has closed it.
  virtual void showMessage(const Text& message, MessageIcon icon) = 0;
};

}  // namespace nc
