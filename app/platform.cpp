#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "x11/root_window.h"

namespace platform {
namespace {

constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";

// A message of Qt's with where it came from; file, function and category
// name are Qt's static strings.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

// Qt starts threads of its own while it starts, and they may log: the xcb
// plugin's event reader runs from the moment the display is opened.
std::mutex held_mutex;
std::vector<HeldMessage> held;
QtMessageHandler usual_handler = nullptr;
bool user_chose = false;

// Qt ends a start that no platform plugin serves with a fatal message, which
// aborts. Before that it warns of every plugin that it tried, in lines that
// speak of plugins and reinstalling; none of them helps a user, so they are
// held back and replaced by one line.
void HoldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        if (user_chose) {
            std::fprintf(stderr, "ccvalidator: cannot open a window: the platform \"%s\" that %s names did not start\n",
                         qgetenv(kPlatformVariable).constData(), kPlatformVariable);
        } else {
            std::fputs("ccvalidator: cannot open a window: neither an X11 display (DISPLAY) nor a Wayland "
                       "compositor (WAYLAND_DISPLAY) could be reached\n",
                       stderr);
        }
        // Nothing has been built that needs taking down, and Qt is half way
        // through its start: end here, without running exit handlers.
        std::fflush(stderr);
        std::_Exit(1);
    }
    // QStandardPaths speaks of the runtime directory that Qt asks for while
    // it starts and that the program does not make (no_directories.cpp):
    // nothing that a user could do anything about.
    if (text.startsWith(QLatin1String("QStandardPaths: "))) return;
    const std::scoped_lock lock(held_mutex);
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}

// Whether Qt tries its X11 plugin among the platforms that QT_QPA_PLATFORM
// lists, read as Qt reads the list: "name[:options]" entries between ';'.
bool TriesX11() {
    const QStringList entries = qEnvironmentVariable(kPlatformVariable).split(u';', Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(u':', Qt::SkipEmptyParts);
        if (!parts.isEmpty() && parts.first().toLower() == QLatin1String("xcb")) return true;
    }
    return false;
}

// A display on which Qt would read a screen's XSETTINGS for ever, with the
// whole display held (x11::DisplayBeforeQt::endless_xsettings), is one on
// which no window can open. Read a moment before Qt reads the same: a property that changes in
// between, or later (Qt reads it again at every change), is Qt's to read.
void RefuseEndlessXSettings() {
    if (!TriesX11()) return;
    const std::optional<x11::XSettingsManager> endless = x11::ReadDisplayBeforeQt().endless_xsettings;
    if (!endless) return;
    const auto window = static_cast<unsigned long>(endless->window);
    std::fprintf(stderr,
                 "ccvalidator: cannot open a window: the XSETTINGS manager of screen %d of the X display (window "
                 "0x%lx) keeps an _XSETTINGS_SETTINGS property of the wrong type, which Qt would read for ever with "
                 "the whole display held; remove it (xprop -id 0x%lx -remove _XSETTINGS_SETTINGS) or restart the "
                 "desktop's settings manager\n",
                 endless->screen, window, window);
    std::exit(1);
}

}  // namespace

void ChooseWindowSystem() {
    user_chose = !qEnvironmentVariableIsEmpty(kPlatformVariable);
    // The windows have fixed places on the screen, and only X11 lets a
    // program place its own windows; a Wayland compositor places them
    // itself. So where an X display is there (XWayland provides one on GNOME
    // and Plasma) the program runs on X11, and on Wayland only if that
    // display cannot be reached. Qt 6 would pick Wayland on a Wayland
    // session. A choice of the user's stands.
    if (!user_chose && !qEnvironmentVariableIsEmpty("DISPLAY")) qputenv(kPlatformVariable, "xcb;wayland");
    RefuseEndlessXSettings();
    usual_handler = qInstallMessageHandler(HoldWhileStarting);
}

void Started() {
    qInstallMessageHandler(usual_handler);
    const std::scoped_lock lock(held_mutex);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file, message.line, message.function, message.category);
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

}  // namespace platform
