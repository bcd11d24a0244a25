// The help window: a fixed text that works the card number check through
// by hand on an example number.
#pragma once

#include <optional>
#include <vector>

#include <QPoint>
#include <QRect>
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
    // load handler: it stands centred on the screen before it is ever shown.
    static Ayuda* LoadHidden();

    // Shows the window without blocking, restores it if it is minimised,
    // and brings it to the front as the active window. It keeps its place
    // and size. Prepares it first if need be.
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
    Ayuda();

    // The load handler: the text box to the top-left corner, the window to
    // the middle of the screen.
    void load();
    // The outer rectangle of the window, by `frame`, to the middle of the
    // screen that the load handler read.
    void centre(const QMargins& frame);
    // A frame that the platform tells after the load, before the window is
    // on the screen or once it is, centres the window again by it, unless
    // the window is on the screen and stands at none of the places where it
    // was centred: a place that the user chose stays.
    void frameChanged(const QMargins& frame, const std::optional<QPoint>& clientPosition);

    ReadOnlyTextBox* caja_ = nullptr;
    // Once the window is prepared.
    FrameExtents* frame_ = nullptr;
    QRect loadScreen_;
    // Where each centring put the client area's top-left corner: a window
    // manager may still place the window by an earlier one.
    std::vector<QPoint> centred_;
};

}  // namespace ui
