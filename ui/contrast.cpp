#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// The relative luminance of an sRGB colour.
double Luminance(const QColor& colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

QColor Mixed(const QColor& colour, const QColor& toward, double share) {
    // Rounded towards `toward`, so that a mix found to stand out still does.
    const auto channel = [share](int from, int to) {
        const double mixed = from + (to - from) * share;
        return static_cast<int>(to > from ? std::ceil(mixed) : std::floor(mixed));
    };
    return QColor(channel(colour.red(), toward.red()), channel(colour.green(), toward.green()),
                  channel(colour.blue(), toward.blue()), colour.alpha());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor StandingOut(const QColor& colour, const QColor& background) {
    if (ContrastRatio(colour, background) >= kBoundaryContrast) return colour;
    const QColor toward = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background)
                              ? QColor(Qt::white)
                              : QColor(Qt::black);
    // The contrast grows with the share of `toward`: halve the interval
    // until the share is known to a part in a thousand.
    double enough = 1.0;
    double shortOf = 0.0;
    while (enough - shortOf > 1e-3) {
        const double share = (enough + shortOf) / 2;
        (ContrastRatio(Mixed(colour, toward, share), background) >= kBoundaryContrast ? enough : shortOf) = share;
    }
    return Mixed(colour, toward, enough);
}

}  // namespace ui
