// Keeping a new top-level window centred on another window's monitor by its
// outer edges, as the window manager tells its frame, until the user places
// it elsewhere.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>

class QMargins;
class QWidget;

namespace ui {

class FrameExtents;

class CentredPlacement : public QObject {
    Q_OBJECT

public:
    // Centres `window`, which becomes the parent, on the monitor that holds
    // `anchor`, by the frame known before the platform window exists.
    // `anchor` outlives it.
    CentredPlacement(QWidget& window, const QWidget& anchor);

    // Whether ask() belongs to the load: where the platform knows a frame as
    // soon as the platform window exists. Not on X11, where asking costs
    // round trips, best made once the program's first window is up.
    static bool AskAtLoad();

    // Whether ask() has been done.
    bool asked() const { return std::holds_alternative<Asked>(stage_); }

    // Makes the window's platform window, asks the window system for its
    // frame and centres it by what is known then; each frame told later
    // centres it again while it stands at a place that this gave it. Once.
    void ask();

    // Before a show: a window not on the screen, centred while the monitors
    // were otherwise, is centred again on the anchor's monitor.
    void aboutToShow();

private:
    // Not asked yet: centred by no frame.
    struct Loaded {};
    // Asked: centred by `frame` as far as it is known.
    struct Asked {
        const FrameExtents* frame;
    };

    // Reads the screen to centre on: the monitor that holds the anchor.
    void readScreen();
    // The outer rectangle of the window, by `frame`, to the middle of the
    // screen that was read last.
    void centre(const QMargins& frame);
    // Adds a place where a centring put the window to centred_.
    void remember(const QPoint& centred);
    // A frame that the platform tells after the load, before the window is
    // on the screen or once it is, centres the window again by it, unless
    // the window is on the screen and stands at none of the places where it
    // was centred: a place that the user chose stays.
    void frameChanged(const QMargins& frame, const std::optional<QPoint>& clientPosition);

    QWidget& window_;
    const QWidget& anchor_;
    std::variant<Loaded, Asked> stage_;
    QPointer<QScreen> monitor_;
    QRect screen_;
    // Every monitor's place and size when screen_ was read.
    QList<QRect> screens_;
    // Where each centring put the client area's top-left corner: a window
    // manager may still place the window by an earlier one.
    std::vector<QPoint> centred_;
};

}  // namespace ui
