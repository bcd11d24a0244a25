// The frame and title bar that the platform puts around a top-level window.
#pragma once

#include <memory>
#include <optional>

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace ui {

// The widths of the frame around a window, title bar included. Most
// platforms know them as soon as the window exists. X11 frames a window only
// when it maps it, so there the window manager is asked ahead
// (_NET_REQUEST_FRAME_EXTENTS): some answer before the map, some only once
// they have framed the window, some never; a manager that keeps no
// _NET_FRAME_EXTENTS at all has its frame read from the window that it puts
// around the client. Nothing here waits for a window manager: each frame that
// differs from the last comes as `changed`, and so do the frame and the
// place that the window has each time the manager has shown or placed it
// since it told the frame. Creates the platform window if it does not exist yet.
class FrameExtents : public QObject {
    Q_OBJECT

public:
    // Asks for the frame of `window`, which becomes the parent.
    explicit FrameExtents(QWidget& window);
    ~FrameExtents() override;

    // Whether the platform knows a window's frame as soon as the platform
    // window exists. Not on X11: there asking costs round trips to the
    // window manager, best made once the program's first window is up.
    static bool KnownAtCreation();

    // The frame as far as it is known: no margins while the window manager
    // has not told it, or where the platform draws no frame. It is measured
    // from the place that the program gives the window: a border that the
    // window system draws outside that place lies all right of and below it.
    QMargins margins() const { return margins_; }

    // The window's client area and frame (measured as margins() is) and the
    // monitor `screen`, in the window system's own pixels. Qt places a
    // window at whole logical pixels only, which at a scale other than 1 miss
    // some of those: where the window system can place it at any of them
    // (X11), these say where; elsewhere none.
    struct DevicePixels {
        QRect monitor;
        QSize client;
        QMargins frame;
    };
    std::optional<DevicePixels> devicePixels(const QScreen& screen) const;
    // Moves the window so that the place that the program gives it stands at
    // `place` in the window system's pixels; the same place in Qt's, as
    // `changed` tells it.
    QPoint moveInDevicePixels(const QPoint& place) const;

Q_SIGNALS:
    // A frame other than the last, or the frame once more, and the place of the
    // window on the screen at that moment as the window system has it, in
    // the terms of the place that the program gives (the client area's
    // top-left corner, less a border of the window's own); none while the
    // window is not on the screen or the manager has not laid out its frame
    // yet.
    void changed(const QMargins& frame, const std::optional<QPoint>& clientPosition);

private:
    class WindowManager;

    // Reads the frame again once Qt has taken the event that announced it;
    // once the manager has told it and shown the window, each look tells the
    // frame and the place, even where the frame is the same.
    void lookLater();
    void look();

    QWidget& window_;
    QMargins margins_;
    // On X11: the window manager's events about the window, for its life.
    std::unique_ptr<WindowManager> manager_;
};

}  // namespace ui
