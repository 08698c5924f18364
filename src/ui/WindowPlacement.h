#pragma once
// Where the main window opens: on a first run 1024 x 600 with its frame, and never larger than
// the screen's free area (without panels and docks) nor partly outside it. The pages scroll
// where the window is smaller than they are.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace strandix {

// The window with its frame (title bar, borders) on a first run.
inline constexpr QSize kFirstWindowSize{1024, 600};

// The geometry to give the window (QWidget::setGeometry, which excludes the frame) so that the
// window, frame included, covers `frame` cut down to the size of `available` and moved into it
// where it sticks out. `margins` are the frame's.
QRect FitIntoArea(const QRect& frame, const QRect& available, const QMargins& margins);

}  // namespace strandix
