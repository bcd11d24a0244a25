// The program's start: the main window, then the event loop until the main
// window closes.
#include <QApplication>
#include <QSessionManager>

#include "desktop_theme.h"
#include "platform.h"
#include "session_bus.h"
#include "ui/accessibility.h"
#include "ui/font_system.h"
#include "ui/validate.h"
#include "version.h"

int main(int argc, char* argv[]) {
    // The program takes no argument, and Qt would obey its own (-title,
    // -geometry, -stylesheet, -reverse, -platform...): Qt sees the program's
    // name only. Qt's environment variables still choose platform and style.
    char fallbackName[] = "ccvalidator";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    platform::ChooseWindowSystem();
    KeepFromAutolaunchingABus();
    // Qt's GTK platform theme opens GTK only to read the desktop's settings,
    // and GTK 3.24 loads OpenGL's driver as it opens the display, for the
    // visual of windows that it never makes here; a GTK that asked OpenGL
    // only for a window of its own would let this go.
    if (qEnvironmentVariableIsEmpty("GDK_GL")) qputenv("GDK_GL", "disable");
    desktop_theme::Offer();
    QApplication app(qtArgc, qtArgv);
    desktop_theme::Withdraw();
    platform::Started();
    // Before any widget asks Qt for a font: Qt then lists the fonts it knows.
    ui::LoadFonts();
    // Before any window: Qt makes a widget's accessible interface at the
    // first event or question about it, and keeps it for the widget's life.
    ui::InstallAccessibility();
    QApplication::setApplicationName(QStringLiteral("ccvalidator"));
    QApplication::setApplicationVersion(QString::fromLatin1(version::kVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(version::kAppId));
    // No application display name: Qt would append it to every window
    // title, and the titles are fixed texts.

    // The program keeps nothing from one run to the next: a session manager
    // (XSMP) has nothing to bring back at the next login.
    const auto neverRestart = [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); };
    QObject::connect(&app, &QGuiApplication::commitDataRequest, neverRestart);
    QObject::connect(&app, &QGuiApplication::saveStateRequest, neverRestart);

    ui::Validate validate;
    validate.load();
    // Queued: the round trips to the window system wait until the first
    // drawing has gone to the screen.
    QObject::connect(&validate, &ui::Validate::firstDrawn, &validate, &ui::Validate::afterFirstDrawing,
                     Qt::QueuedConnection);
    validate.show();
    // The program presents itself with the main window's icon, decoded once.
    // Set only now: Qt writes the application's icon to each window that it
    // creates, and the window's own icon after it, so the main window's icon
    // goes to the window system once.
    QApplication::setWindowIcon(validate.windowIcon());
    QApplication::exec();
    // Every normal end is a success; no handler reports a failure.
    return 0;
}
