// The help window: a fixed text that works the card number check through
// by hand on an example number.
#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

class QMargins;
class QResizeEvent;

namespace ui {

class FrameExtents;
class ReadOnlyTextBox;

// A top-level window of its own, not owned by the main window. Closing it
// deletes it; the next LoadHidden creates it anew.
class Ayuda : public QWidget {
    Q_OBJECT

public:
    // Creates the window hidden, to be deleted when it closes, and runs its
    // load handler: it stands centred on the monitor that holds `mainWindow`
    // before it is ever shown. `mainWindow` outlives it.
    static Ayuda* LoadHidden(const QWidget& mainWindow);

    // Shows the window without blocking, restores it if it is minimised,
    // and brings it to the front as the active window. It keeps its place
    // and size; only a window not shown yet, loaded while the screens were
    // otherwise, is centred again first, on the main window's monitor.
    // Prepares it first if need be.
    void ShowInFront();

    // Makes what the window needs of the window system: its icon, its
    // platform window, and the window manager's word on its frame. Done at
    // the load where the frame comes with the platform window, at the show
    // at the latest; the main window asks for it once it has been drawn, so
    // that the help window costs the main window's start nothing and still
    // comes centred by its real frame.
    void Prepare();

protected:
    // The resize handler: the text box fills the client area.
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit Ayuda(const QWidget& mainWindow);

    // The load handler: the text box to the top-left corner, the window to
    // the middle of the screen.
    void load();
    // Reads the screen to centre on: the monitor that holds the main window.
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

    const QWidget& mainWindow_;
    ReadOnlyTextBox* caja_ = nullptr;
    // Once the window is prepared.
    const FrameExtents* frame_ = nullptr;
    QPointer<QScreen> monitor_;
    QRect screen_;
    // Every monitor's place and size when screen_ was read.
    QList<QRect> screens_;
    // Where each centring put the client area's top-left corner: a window
    // manager may still place the window by an earlier one.
    std::vector<QPoint> centred_;
};

}  // namespace ui
