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

class Validate : public QWidget {
    Q_OBJECT

public:
    // Creates the window and its controls, hidden, with the keyboard focus
    // waiting in the number box.
    explicit Validate(QWidget* parent = nullptr);
    ~Validate() override;

    // The load handler: run once, after construction and before the first show.
    void load();

protected:
    // Closing this window, by its close box or by "Exit", ends the program.
    void closeEvent(QCloseEvent* event) override;
    // Shown by the program, the window asks to become the active one.
    void showEvent(QShowEvent* event) override;
    // Drawn for the first time, the window lets the help window prepare.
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
    // Since the window's first drawing.
    bool drawn_ = false;
};

}  // namespace ui
