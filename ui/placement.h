// Where the program puts its top-level windows, by the frame that the window
// system puts around them: the main window at its fixed place, the help
// window centred on the main window's monitor, each on the screen.
#pragma once

#include <algorithm>
#include <optional>
#include <utility>

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QtGlobal>

class QWidget;

namespace x11 {
class FrameWatcher;
}

namespace ui {

// The edge (left or top) that centres an extent of a window on the same
// extent of a monitor. A monitor smaller than the window gives an edge
// before the monitor's: the window overhangs it equally on both sides.
constexpr int CentredEdge(int monitor, int window) noexcept { return qRound(monitor / 2.0 - window / 2.0); }

// The client area's top-left corner that centres a window of client size
// `client`, with `frame` around it, on `monitor`.
constexpr QPoint CentredClientPlace(const QRect& monitor, const QSize& client, const QMargins& frame) noexcept {
    const QSize outer = client.grownBy(frame);
    return {monitor.left() + CentredEdge(monitor.width(), outer.width()) + frame.left(),
            monitor.top() + CentredEdge(monitor.height(), outer.height()) + frame.top()};
}

// The edge of an extent `window` at `edge` moved the least to lie within
// `screen` from `start`; centred on it where it is larger.
constexpr int ReachableEdge(int edge, int window, int start, int screen) noexcept {
    if (window > screen) return start + CentredEdge(screen, window);
    return std::clamp(edge, start, start + screen - window);
}

// The client area's top-left corner nearest to that of `client` at which the
// window, with `frame` around it, lies on `screen`: a window that lies on it
// already stays. An empty screen is none that is known.
constexpr QPoint ReachableClientPlace(const QRect& client, const QMargins& frame, const QRect& screen) noexcept {
    if (screen.isEmpty()) return client.topLeft();
    const QRect outer = client.marginsAdded(frame);
    return {ReachableEdge(outer.left(), outer.width(), screen.left(), screen.width()) + frame.left(),
            ReachableEdge(outer.top(), outer.height(), screen.top(), screen.height()) + frame.top()};
}

// Keeps one top-level window at its place by the frame that the window
// system tells, until the user puts it elsewhere.
class Placement : public QObject {
    Q_OBJECT

public:
    // Centres `window`, which becomes the parent, on the monitor that holds
    // `anchor`, by no frame yet. `anchor` outlives it.
    static Placement* centred(QWidget& window, const QWidget& anchor);
    // Keeps the client area of `window`, which becomes the parent, at
    // `client` on the screen; it is placed there already.
    static Placement* fixed(QWidget& window, const QRect& client);

    // Whether the platform knows a window's frame as soon as its platform
    // window exists. Not on X11: there asking costs round trips to the window
    // manager, best made once the program's first window is up.
    static bool frameKnownAtCreation();

    // What the placement knows and does, in the order that it comes to it.
    enum class State {
        // Placed by no frame; the window system has not been asked for one.
        NotAsked,
        // Placed by the frame as far as the window system has told it, and
        // placed again at each frame or place that it tells while the window
        // is not on the screen or stands where the program asked.
        Following,
        // The user has put the window elsewhere: it stays there.
        LeftToUser,
    };
    State state() const { return state_; }

    // Makes the window's platform window, asks the window system for its
    // frame and follows what it tells. Once.
    void follow();

    // Before a show: a window not on the screen, centred while the monitors
    // or the anchor's monitor were otherwise, is centred again on the
    // anchor's monitor.
    void aboutToShow();

    // What the window system tells: the frame, and where the window stands
    // (none while it is not on the screen or the frame is not final).
    void frameChanged(const QMargins& frame, const std::optional<QPoint>& clientPosition);

private:
    Placement(QWidget& window, const QWidget* anchor, const QRect& client);

    // Reads the monitor to centre on: the one that holds the anchor.
    void readMonitor();
    // The screen that the window must lie on.
    QRect screen() const;
    // Puts the window where it belongs by the frame known now; `standing` is
    // where it stands, if known.
    void place(const std::optional<QPoint>& standing);
    bool asked(const QPoint& place) const { return asked_.contains(place); }

    QWidget& window_;
    // The help window's: centred on this one's monitor. None for a fixed place.
    const QWidget* anchor_;
    QRect fixed_;
    QPointer<QScreen> monitor_;
    QRect monitorRect_;
    // Every monitor's place and size when the monitor was read.
    QList<QRect> monitors_;
    State state_ = State::NotAsked;
    QMargins frame_;
    QPointer<x11::FrameWatcher> watcher_;
    // Every place that the program asked for the window: a window manager
    // answers the requests in turn, and may tell a place by an earlier one
    // after a later one was asked.
    QList<QPoint> asked_;
    // The last frame and place told, and how many times running: a manager
    // may tell a place again before it has taken the answer to the first
    // time (fluxbox), but one that stands by its own place is not asked
    // again and again.
    std::optional<std::pair<QMargins, QPoint>> lastTold_;
    int toldAgain_ = 0;
};

}  // namespace ui
