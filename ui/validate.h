// The main window: the number box, its three buttons, and the program's
// lifetime.
#pragma once

#include <QPointer>
#include <QWidget>

#include "verdict_box.h"

class QCloseEvent;
class QLineEdit;
class QPaintEvent;
class QShowEvent;

namespace ui {

class Ayuda;
class Placement;

class Validate : public QWidget {
    Q_OBJECT

public:
    // Creates the window and its controls, hidden, with the keyboard focus
    // waiting in the number box.
    explicit Validate(QWidget* parent = nullptr);
    ~Validate() override;

    // The load handler: run once, after construction and before the first show.
    void load();

    // What waits for the window's first drawing, so that the start costs
    // nothing more: the help window's preparation, and the following of
    // this window's frame, which may show that the window manager put it
    // elsewhere than asked.
    void afterFirstDrawing();

Q_SIGNALS:
    // The window has been drawn for the first time.
    void firstDrawn();

protected:
    // Closing this window, by its close box or by "Exit", ends the program.
    void closeEvent(QCloseEvent* event) override;
    // Shown by the program, the window asks to become the active one.
    void showEvent(QShowEvent* event) override;
    // Drawn for the first time, the window says so.
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void validarPressed();
    void quesestoPressed();
    void salirPressed();

private:
    QLineEdit* cajadetexto_ = nullptr;
    VerdictBox verdictBox_{*this};
    // The one help window; it deletes itself when the user closes it.
    QPointer<Ayuda> ayuda_;
    // Keeps the client area at its place on the screen.
    Placement* placement_ = nullptr;
    // Since the window's first drawing.
    bool drawn_ = false;
};

}  // namespace ui
