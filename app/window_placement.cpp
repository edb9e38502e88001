#include "app/window_placement.h"

#include <algorithm>

namespace nc {
namespace {

// The start of a span of `length` that wants to start at `wanted`, kept within [first, first + room).
int placeSpan(int wanted, int length, int first, int room) {
  if (length >= room) return first;
  return std::clamp(wanted, first, first + room - length);
}

}  // namespace

QRect windowPlacement(const QRect& wanted, const QRect& available) {
  if (available.isEmpty()) return wanted;
  const int width = std::min(wanted.width(), available.width());
  const int height = std::min(wanted.height(), available.height());
  return {placeSpan(wanted.x(), width, available.x(), available.width()),
          placeSpan(wanted.y(), height, available.y(), available.height()), width, height};
}

}  // namespace nc
