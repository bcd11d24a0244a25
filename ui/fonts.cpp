#include "fonts.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QStringList>

#include "ayuda_layout.h"
#include "twips.h"
#include "validate_layout.h"

namespace ui {
namespace {

// Each list ends in fonts that the package list installs.
constexpr Fallback kFallbacks[] = {
    // A bitmap font of fixed pitch: every digit of a number takes the same width.
    {"Fixedsys", {"DejaVu Sans Mono", "Liberation Mono"}, QFont::Monospace},
    // Metric-compatible with Arial.
    {"Arial", {"Liberation Sans", "DejaVu Sans"}, QFont::SansSerif},
    // Trebuchet MS is narrower than DejaVu Sans, whose title would overrun
    // its label at 18 pt; Liberation Sans keeps about Trebuchet's width.
    {"Trebuchet MS", {"Liberation Sans", "DejaVu Sans Condensed"}, QFont::SansSerif},
};

// The largest platform font, in points, that the layouts hold as drawn:
// every button's caption clears its edges up to 12 pt, and the usual
// desktop defaults (9 to 11 pt) keep the layouts to the pixel.
constexpr double kRoomyUpToPoints = 12;

// What a monitor must hold at scale 1, in twips: the main window from the
// monitor's corner, where its place counts from, to its client area's far
// corner. Frames are left out: Qt learns one only once a window manager has
// framed the window, after the layout is made.
constexpr twips::Rect kMainClient = validate_layout::kWindow.client;
constexpr int kHeldWidth = kMainClient.left + kMainClient.width;
constexpr int kHeldHeight = kMainClient.top + kMainClient.height;
// The help window stands centred, in less room.
static_assert(ayuda_layout::kWindow.client.width <= kHeldWidth && ayuda_layout::kWindow.client.height <= kHeldHeight);

const Fallback* FallbackFor(std::string_view family) {
    for (const Fallback& fallback : kFallbacks) {
        if (fallback.family == family) return &fallback;
    }
    return nullptr;
}

// The names are plain family names: the list of families answers without
// the alias resolution of QFontDatabase::hasFamily, which costs fontconfig
// a substitution pass per name. The list holds the fonts that LoadFonts
// gave Qt, which are all the installed faces of these families.
bool IsInstalled(const QString& family) {
    static const QStringList installed = QFontDatabase::families();
    return installed.contains(family, Qt::CaseInsensitive);
}

}  // namespace

std::span<const Fallback> LayoutFamilies() { return kFallbacks; }

QFont ResolveFont(const FontChoice& wanted) {
    QFont font;
    font.setPointSizeF(wanted.points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);

    // fontconfig would answer a missing family with its default sans-serif,
    // which is neither fixed-pitch nor narrow enough; choose explicitly.
    QString family = QString::fromUtf8(wanted.family);
    if (const Fallback* fallback = FallbackFor(wanted.family)) {
        if (!IsInstalled(family)) {
            for (const std::string_view substitute : fallback->substitutes) {
                if (!substitute.empty() && IsInstalled(QString::fromUtf8(substitute))) {
                    family = QString::fromUtf8(substitute);
                    break;
                }
            }
            font.setStyleHint(fallback->hint);
            font.setFixedPitch(fallback->hint == QFont::Monospace);
        }
    }
    font.setFamilies({family});
    return font;
}

double LayoutScale(double points, QSize available) {
    // A pixel short of the whole, as a place and a size round each on its own.
    const double held = twips::kPerPixel * std::min(static_cast<double>(available.width() - 1) / kHeldWidth,
                                                    static_cast<double>(available.height() - 1) / kHeldHeight);
    return std::max(1.0, std::min(points / kRoomyUpToPoints, held));
}

double LayoutScale() {
    // A font given in pixels has no point size (-1): the layouts stay.
    const QScreen* primary = QGuiApplication::primaryScreen();
    return LayoutScale(QApplication::font().pointSizeF(), primary ? primary->availableGeometry().size() : QSize());
}

}  // namespace ui
