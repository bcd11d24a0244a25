// The help window: a fixed text that works the card number check through
// by hand on an example number.
#pragma once

#include <QWidget>

class QResizeEvent;

namespace ui {

class Placement;
class ReadOnlyTextBox;

// A top-level window of its own, not owned by the main window. Closing it
// deletes it; the next loadHidden creates it anew.
class Ayuda : public QWidget {
    Q_OBJECT

public:
    // Creates the window hidden, to be deleted when it closes, and runs its
    // load handler: it stands centred on the monitor that holds `mainWindow`
    // before it is ever shown. `mainWindow` outlives it.
    static Ayuda* loadHidden(const QWidget& mainWindow);

    // Shows the window without blocking, restores it if it is minimised,
    // and brings it to the front as the active window. It keeps its place
    // and size; only a window not shown yet, loaded while the screens were
    // otherwise, is centred again first, on the main window's monitor.
    // Prepares it first if need be.
    void showInFront();

    // Makes what the window needs of the window system: its icon, its
    // platform window, and the window manager's word on its frame. Done at
    // the load where the frame comes with the platform window, at the show
    // at the latest; the main window asks for it once it has been drawn, so
    // that the help window costs the main window's start nothing and still
    // comes centred by its real frame.
    void prepare();

protected:
    // The resize handler: the text box fills the client area.
    void resizeEvent(QResizeEvent* event) override;

private:
    Ayuda();

    // The load handler: the text box to the top-left corner, the window to
    // the middle of the monitor that holds `mainWindow`.
    void load(const QWidget& mainWindow);

    ReadOnlyTextBox* caja_ = nullptr;
    Placement* placement_ = nullptr;
};

}  // namespace ui
