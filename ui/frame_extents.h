// The frame and title bar that the platform puts around a top-level window,
// and placing a window by its outer edges.
#pragma once

#include <QMargins>

class QWidget;

namespace ui {

// The widths of the frame around `window`, title bar included, known before
// the window is first shown: X11 frames a window only when it maps it, so
// there the window manager is asked ahead (_NET_REQUEST_FRAME_EXTENTS).
// Creates the platform window if it does not exist yet. No margins where
// the platform draws no frame or cannot tell.
QMargins FrameExtents(QWidget& window);

// Move the outer top or left edge of `window`, whose frame is `frame`, to
// `edge` on the virtual desktop; the other edge stays.
void SetOuterTop(QWidget& window, const QMargins& frame, int edge);
void SetOuterLeft(QWidget& window, const QMargins& frame, int edge);

}  // namespace ui
