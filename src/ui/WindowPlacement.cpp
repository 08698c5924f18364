/*
 * Cuts the frame to the free area before moving it, which keeps the upper bound of each clamp from
 * falling below its lower one.
 */
#include "ui/WindowPlacement.h"

#include <algorithm>

namespace strandix {

QRect FitIntoArea(const QRect& frame, const QRect& available, const QMargins& margins) {
  QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
  // QRect's right() is left + width - 1, hence the + 1: in an area from 0 to 1919 a frame 1024
  // wide starts at 896 at most.
  fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
  fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
  return fitted.marginsRemoved(margins);
}

}  // namespace strandix
