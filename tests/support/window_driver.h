// The two windows as a user's tools see them: their controls by object
// name, the verdict texts, and the main window driven through its real
// handlers as many times as asked. Shared by the headless tests (tests/ui)
// and the memory benchmark (bench/stress_memory.cpp).
#pragma once

#include <map>

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include "check/cardcheck.h"
#include "tests/support/box_dismisser.h"
#include "ui/ayuda.h"
#include "ui/help_text.h"
#include "ui/validate.h"

namespace driver {

// The offscreen platform warns of each request it cannot carry out, such as
// raising a window or passing on size hints: thousands of rounds would bury
// any other message under those. This drops them and passes the rest on.
inline void DropOffscreenNotices() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("This plugin does not support "))) return;
        previous(type, context, message);
    });
}

// The main window as the program starts it: created, loaded (the help
// window with it, hidden) and shown. The caller owns it.
inline ui::Validate* StartMainWindow() {
    auto* window = new ui::Validate;
    window->load();
    window->show();
    return window;
}

// The text of the box that shows `result`.
inline QString VerdictText(cardcheck::CheckResult result) {
    return QString::fromUtf8(cardcheck::MessageFor(result).text);
}

inline QPushButton* Button(const ui::Validate& window, const char* name) {
    return window.findChild<QPushButton*>(QLatin1String(name));
}

inline QLineEdit* NumberBox(const ui::Validate& window) {
    return window.findChild<QLineEdit*>(QStringLiteral("cajadetexto"));
}

// Every help window that exists, shown or hidden.
inline QList<ui::Ayuda*> HelpWindows() {
    QList<ui::Ayuda*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* ayuda = qobject_cast<ui::Ayuda*>(widget)) found << ayuda;
    }
    return found;
}

inline QPlainTextEdit* HelpTextBox(const ui::Ayuda& ayuda) {
    return ayuda.findChild<QPlainTextEdit*>(QStringLiteral("caja"));
}

// The help text split at its CR LF breaks: its lines, and the empty piece
// after the break that ends the last one.
inline QStringList HelpLines() { return QString::fromLatin1(ui::kHelpText).split(QStringLiteral("\r\n")); }

// Shows the help window in front, as "What's this?" does, and waits until
// it is active; false when it does not become so in time.
[[nodiscard]] inline bool ShowHelp(ui::Ayuda& ayuda) {
    ayuda.showInFront();
    return QTest::qWaitForWindowActive(&ayuda);
}

// Presses "What's this?"; the one help window once it is active, or
// nullptr when there is not exactly one or it does not become active.
inline ui::Ayuda* PressForHelp(ui::Validate& window) {
    QTest::mouseClick(Button(window, "quesesto"), Qt::LeftButton);
    const QList<ui::Ayuda*> windows = HelpWindows();
    if (windows.size() != 1 || !QTest::qWaitForWindowActive(windows.first())) return nullptr;
    return windows.first();
}

// Both drivers let the event loop run between two clicks, as it does
// between a user's: without it, the platform's events for every window
// shown would pile up and pass for a leak.

// Presses "Validate" `presses` times, with the entries in turn in the number
// box, and answers each verdict box with its OK button. Returns how many
// boxes of each text were answered.
inline std::map<QString, int> PressValidate(ui::Validate& window, int presses, const QStringList& entries) {
    QPushButton* validar = Button(window, "validar");
    QLineEdit* cajadetexto = NumberBox(window);
    std::map<QString, int> dismissed;
    BoxDismisser dismisser;
    for (int i = 0; i < presses; ++i) {
        cajadetexto->setText(entries[i % entries.size()]);
        validar->click();
        QCoreApplication::processEvents();
        for (const SeenBox& box : dismisser.take()) ++dismissed[box.text];
    }
    return dismissed;
}

// Opens the help window with "What's this?" and closes it through its
// platform window, the road of the close box, `rounds` times. Returns how
// many rounds showed a help window that was deleted once closed.
inline int OpenAndCloseHelp(ui::Validate& window, int rounds) {
    QPushButton* quesesto = Button(window, "quesesto");
    int closed = 0;
    for (int i = 0; i < rounds; ++i) {
        quesesto->click();
        QCoreApplication::processEvents();
        const QList<ui::Ayuda*> windows = HelpWindows();
        if (windows.size() != 1 || !windows.front()->isVisible()) continue;
        const QPointer<ui::Ayuda> ayuda = windows.front();
        ayuda->windowHandle()->close();
        QCoreApplication::processEvents();
        // Closing deletes it later: now, as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closed += ayuda.isNull();
    }
    return closed;
}

}  // namespace driver
