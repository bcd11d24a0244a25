// The frame and title bar that an X11 window manager puts around one
// top-level window, as the manager tells them, and where it places the window.
#pragma once

#include <memory>
#include <optional>

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWindow;

namespace x11 {

// Whether Qt runs on an X display. The offscreen platform offers Qt's X11
// interface too, without one.
bool Active();

// X11 frames a window only when it maps it, so the manager is asked ahead
// (_NET_REQUEST_FRAME_EXTENTS): some answer before the map, some only once
// they have framed the window, some never. A manager that keeps no
// _NET_FRAME_EXTENTS has its frame read from the window that it puts around
// the client. Nothing here waits for a manager: each frame that differs from
// the last comes as `changed`, and once the manager has given the window its
// frame, so does each place that it gives the window.
class FrameWatcher : public QObject {
    Q_OBJECT

public:
    // Follows the frame of `window`, which becomes the parent, and asks the
    // manager for it if it answers such questions; creates the platform
    // window if need be. None where Qt is not on X11, or the X server cannot
    // say which screen the window is on.
    static FrameWatcher* watch(QWindow& window);
    ~FrameWatcher() override;

    // The frame as far as it is known: no margins while the manager has not
    // told it. It is measured from the place that the program gives the
    // window: a border that X draws outside that place lies all right of and
    // below it.
    QMargins frame() const { return frame_; }
    // Where the window stands on the screen in the terms of the place that
    // the program gives it (the client area's top-left corner, less a border
    // of the window's own); none until the manager has given it its frame
    // and shown it, or while it is not on the screen.
    std::optional<QPoint> clientPosition() const { return position_; }

    // The X screen: the root window, in Qt's pixels.
    QRect screen() const;

    // The window's client area, its frame (measured as frame() is) and the
    // monitor `monitorName`, in the X server's own pixels. Qt places a
    // window at whole logical pixels only, which at a scale other than 1
    // miss some of those. None at a scale of 1.
    struct DevicePixels {
        QRect monitor;
        QSize client;
        QMargins frame;
    };
    std::optional<DevicePixels> devicePixels(const QString& monitorName) const;
    // Moves the place that the program gives the window to `place` in the X
    // server's pixels; returns the same place in Qt's.
    QPoint moveInDevicePixels(const QPoint& place) const;

Q_SIGNALS:
    // A frame other than the last, or, once the manager has given the frame,
    // the frame and the place each time that it shows or places the window.
    void changed(const QMargins& frame, const std::optional<QPoint>& clientPosition);

private:
    class Events;
    explicit FrameWatcher(QWindow& window);

    // Reads the frame and the place once Qt has taken the events that
    // announced them (Qt reads the frame from the same events): once for
    // all the events that come before the read.
    void lookLater();
    void look();

    QWindow& window_;
    QMargins frame_;
    std::optional<QPoint> position_;
    bool lookPending_ = false;
    std::unique_ptr<Events> events_;
};

}  // namespace x11
