// The frame and title bar that the platform puts around a top-level window,
// and placing a window by its outer edges.
#pragma once

#include <memory>

#include <QMargins>
#include <QObject>

class QWidget;

namespace ui {

// The widths of the frame around a window, title bar included, asked for
// before the window is first shown. X11 frames a window only when it maps
// it, so there the window manager is asked ahead (_NET_REQUEST_FRAME_EXTENTS)
// and answers a little later; the question goes out without waiting for
// the answer. Other platforms know the frame as soon as the window exists.
// Creates the platform window if it does not exist yet.
class FrameExtents : public QObject {
    Q_OBJECT

public:
    // Asks for the frame of `window`, which becomes the parent.
    explicit FrameExtents(QWidget& window);
    ~FrameExtents() override;

    // The frame as far as it is known: no margins while the window manager
    // has not answered, or where the platform draws no frame or cannot tell.
    QMargins margins() const { return margins_; }

    // Waits a bounded time for an answer that has not come yet; `known`
    // is emitted before this returns if it comes. Nothing is asked after.
    void wait();

Q_SIGNALS:
    // The window manager's answer, when it comes after the constructor
    // and before the window is shown.
    void known(const QMargins& frame);

private:
    class WindowManager;

    QMargins ToLogical(const QMargins& device) const;
    // Takes the window manager's answer, in device pixels.
    void answered(const QMargins& device);

    QWidget& window_;
    QMargins margins_;
    // Set while an answer is awaited.
    std::unique_ptr<WindowManager> asked_;
};

// Move the outer top or left edge of `window`, whose frame is `frame`, to
// `edge` on the virtual desktop; the other edge stays.
void SetOuterTop(QWidget& window, const QMargins& frame, int edge);
void SetOuterLeft(QWidget& window, const QMargins& frame, int edge);

}  // namespace ui
