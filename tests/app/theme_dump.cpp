// Prints all that the platform theme gives Qt, one line each, for comparing
// the program's stand-in with Qt's GTK 3 theme under the same desktop: the
// theme is chosen as at the program's start, and QT_QPA_PLATFORMTHEME=gtk3
// names Qt's; with --as-qt, as Qt chooses it alone.
#include <typeinfo>

#include <QByteArrayView>
#include <QDebug>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaEnum>
#include <QPalette>
#include <QString>
#include <QStyleHints>
#include <QTextStream>
#include <QVariant>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

#include "desktop_theme.h"

namespace {

// Uses QDebug's form because it shows the type along with the value, as in QVariant(int, 400), so
// two themes that give the same value in different types still differ in the output.
QString Shown(const QVariant& value) {
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

void PrintPalette(QTextStream& out, const char* name, const QPalette& palette) {
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
    // The bounds take in the three real groups; Current and All come after NColorGroups in the
    // enum and are left out.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // HexArgb writes #AARRGGBB, so colours that differ in their alpha alone do not look
            // equal.
            out << name << ' ' << groups.valueToKey(group) << ' ' << roles.valueToKey(role) << ' '
                << palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)).name(QColor::HexArgb) << '\n';
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool asQt = argc > 1 && QByteArrayView(argv[1]) == "--as-qt";
    // Has to come before the QGuiApplication, whose constructor chooses the platform theme.
    // Withdraw follows once that is done.
    if (!asQt) desktop_theme::Offer();
    QGuiApplication app(argc, argv);
    desktop_theme::Withdraw();
    QTextStream out(stdout);
    const QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    // QPlatformTheme is polymorphic, so typeid gives the class of the object itself, in the
    // compiler's spelling. Without a theme "none" is the only line.
    out << "class " << (theme ? typeid(*theme).name() : "none") << '\n';
    if (!theme) return 0;
    const QMetaEnum hints = QMetaEnum::fromType<QPlatformTheme::ThemeHint>();
    for (int i = 0; i < hints.keyCount(); ++i) {
        const auto hint = QPlatformTheme::ThemeHint(hints.value(i));
        out << "hint " << hints.key(i) << ' ' << Shown(theme->themeHint(hint)) << '\n';
    }
    for (int type = 0; type < QPlatformTheme::NFonts; ++type) {
        // The theme may have no font of a kind and return null, which is printed as none so that
        // the line is still there to compare.
        const QFont* font = theme->font(QPlatformTheme::Font(type));
        out << "font " << type << ' ' << (font ? font->toString() : QStringLiteral("none")) << '\n';
    }
    out << "appearance " << int(theme->appearance()) << '\n';
    // A theme without a palette of its own gets no such lines, while the application's palette is
    // always printed.
    if (const QPalette* palette = theme->palette()) PrintPalette(out, "theme palette", *palette);
    PrintPalette(out, "application palette", QGuiApplication::palette());
    out << "application font " << QGuiApplication::font().toString() << '\n';
    out << "icon theme " << QIcon::themeName() << " / " << QIcon::fallbackThemeName() << '\n';
    out << "icon search paths " << QIcon::themeSearchPaths().join(u':') << '\n';
    const QStyleHints* style = QGuiApplication::styleHints();
    out << "style hints " << style->cursorFlashTime() << ' ' << style->mouseDoubleClickInterval() << ' '
        << style->mouseDoubleClickDistance() << ' ' << style->mousePressAndHoldInterval() << ' '
        << style->startDragDistance() << ' ' << style->passwordMaskDelay() << ' ' << style->keyboardInputInterval()
        << '\n';
    // One bit per round, from bit 10 to bit 25, which makes 16 lines; the numbers are printed in
    // decimal, 1024 first.
    for (int button = 0x00000400; button <= 0x02000000; button <<= 1) {
        out << "button " << button << ' ' << theme->standardButtonText(button) << '\n';
    }
    return 0;
}
