// Where the window opens: at its own place and size when the screen holds them, else moved onto
// the screen and, where the screen is smaller than the window, cut to the screen's size (the
// window's content then scrolls). Stateless; any thread.
#pragma once

#include <QRect>

namespace nc {

// The geometry for a window that wants `wanted` on a screen whose free area is `available`.
QRect windowPlacement(const QRect& wanted, const QRect& available);

}  // namespace nc
