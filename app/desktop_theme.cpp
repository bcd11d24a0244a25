#include "desktop_theme.h"

#include <optional>
#include <utility>

#include <QByteArray>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGui/private/qgenericunixthemes_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qplatformthemefactory_p.h>
#include <qpa/qplatformthemeplugin.h>

#include "gtk_settings.h"
#include "x11/xsettings.h"

// Qt 6.4's GTK 3 theme starts GTK to read eleven of GtkSettings' values, and
// GTK parses its whole CSS theme as it starts: more than half of the
// program's start on a GNOME or Xfce desktop. This theme is Qt's GTK 3 theme
// with those values read as GTK reads them (gtk_settings.h), and nothing
// else of GTK: Qt's GNOME theme below it gives the rest, as it does below
// Qt's. The program has no file, colour or font dialog and no native menu,
// which Qt's GTK theme would also have given.
//
// It is built on Qt's private platform-theme API (QGnomeTheme), so the
// package depends on the exact Qt that it was built with. A Qt whose GTK
// theme started without parsing GTK's CSS would let it go.

namespace desktop_theme {
namespace {

constexpr char kThemeVariable[] = "QT_QPA_PLATFORMTHEME";
constexpr char kThemeKey[] = "ccvalidator";
constexpr char kQtGtkTheme[] = "gtk3";

bool offered = false;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Each override below answers as QGtk3Theme (qtbase 6.4.2,
// src/plugins/platformthemes/gtk3/qgtk3theme.cpp) answers from GTK.
class GtkSettingsTheme final : public QGnomeTheme {
public:
    explicit GtkSettingsTheme(gtk_settings::Values values) : values_(std::move(values)) {}

    QVariant themeHint(ThemeHint hint) const override {
        switch (hint) {
        case CursorFlashTime:
            return QVariant(values_.cursorBlinkTime);
        case MouseDoubleClickDistance:
            return QVariant(values_.doubleClickDistance);
        case MouseDoubleClickInterval:
            return QVariant(values_.doubleClickTime);
        case MousePressAndHoldInterval:
            return QVariant(values_.longPressTime);
        case PasswordMaskDelay:
            return QVariant(values_.entryPasswordHintTimeout);
        case StartDragDistance:
            return QVariant(values_.dndDragThreshold);
        case SystemIconThemeName:
            return QVariant(FromUtf8(values_.iconThemeName));
        case SystemIconFallbackThemeName:
            return QVariant(FromUtf8(values_.fallbackIconTheme));
        default:
            return QGnomeTheme::themeHint(hint);
        }
    }

    QString gtkFontName() const override {
        const QString name = FromUtf8(values_.fontName);
        return name.isEmpty() ? QGnomeTheme::gtkFontName() : name;
    }

    // GTK_THEME first, as GTK itself takes it over its settings; then the
    // settings' wish for the dark variant, and the dark themes' names.
    Appearance appearance() const override {
        const QRegularExpression dark(QStringLiteral("[:-]dark"), QRegularExpression::CaseInsensitiveOption);
        const QString chosen = qEnvironmentVariable("GTK_THEME");
        if (!chosen.isEmpty()) return dark.match(chosen).hasMatch() ? Appearance::Dark : Appearance::Light;
        if (values_.applicationPreferDarkTheme) return Appearance::Dark;
        const QString name = FromUtf8(values_.themeName);
        if (!name.isEmpty()) return dark.match(name).hasMatch() ? Appearance::Dark : Appearance::Light;
        return Appearance::Unknown;
    }

private:
    gtk_settings::Values values_;
};

// Whether Qt, left to itself, would load its GTK 3 theme now: on X11, first
// in the desktop's list (GNOME, Xfce, MATE, Cinnamon, LXDE), without the
// portal's theme that Qt puts before it in Flatpak and Snap, and installed.
bool QtWouldStartGtk() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const QStringList desktops = QGuiApplicationPrivate::platformIntegration()->themeNames();
    if (desktops.isEmpty() || desktops.first() != QLatin1String(kQtGtkTheme)) return false;
    // Qt's own test, word for word (qguiapplication.cpp).
    const bool portal = !QStandardPaths::locate(QStandardPaths::RuntimeLocation, QStringLiteral("flatpak-info")).isEmpty() ||
                        qEnvironmentVariableIsSet("SNAP");
    return !portal && QPlatformThemeFactory::keys().contains(QLatin1String(kQtGtkTheme));
}

}  // namespace

void Offer() {
    if (!qEnvironmentVariableIsEmpty(kThemeVariable)) return;
    qputenv(kThemeVariable, kThemeKey);
    offered = true;
}

void Withdraw() {
    if (offered) qunsetenv(kThemeVariable);
    offered = false;
}

}  // namespace desktop_theme

// Qt finds the theme among its static plugins, by the key in the metadata.
class DesktopThemePlugin final : public QPlatformThemePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "desktop_theme.json")

public:
    QPlatformTheme* create(const QString& key, const QStringList& /*params*/) override {
        if (key.compare(QLatin1String(desktop_theme::kThemeKey), Qt::CaseInsensitive) != 0 || !desktop_theme::QtWouldStartGtk()) return nullptr;
        const std::optional<x11::XSettings> xsettings = x11::ScreenXSettings();
        if (!xsettings) return nullptr;
        std::optional<gtk_settings::Values> values = gtk_settings::FromDesktop(*xsettings);
        if (!values) return nullptr;
        return new desktop_theme::GtkSettingsTheme(std::move(*values));
    }
};

Q_IMPORT_PLUGIN(DesktopThemePlugin)

#include "desktop_theme.moc"
