// Twips, 1440 to the inch: the unit of every fixed place and size of the
// two windows. This is the one conversion from twips to Qt's pixels.
#pragma once

#include <QRect>

namespace twips {

// Qt lays widgets out in logical pixels of 1/96 inch: 15 twips a pixel. Qt
// maps logical pixels to device pixels by the screen's device pixel ratio,
// so on a dense screen the layout keeps its proportions.
inline constexpr int kPerPixel = 15;

// Rounds to the nearest pixel, a half away from zero. Every place and size
// of the layouts is a multiple of 12 twips, so no edge is off by more than
// 7 twips, and equal twips always give equal pixels. `scale` grows the
// layout as a whole where the platform's font is larger than the layout
// holds (ui::LayoutScale); at 1 a pixel is exactly 15 twips.
constexpr int ToPixels(int twips, double scale = 1.0) noexcept {
    const double pixels = twips * scale / kPerPixel;
    return pixels >= 0 ? static_cast<int>(pixels + 0.5) : -static_cast<int>(-pixels + 0.5);
}

static_assert(ToPixels(0) == 0 && ToPixels(7) == 0 && ToPixels(8) == 1 && ToPixels(15) == 1);
static_assert(ToPixels(-8) == -1 && ToPixels(1488) == 99 && ToPixels(2460) == 164);
static_assert(ToPixels(7128, 4.0 / 3) == 634 && ToPixels(-8, 2.0) == -1 && ToPixels(-7, 2.0) == -1);

// A place and size in twips: left and top edges relative to the parent's
// top-left corner (the screen, for a window's client area).
struct Rect {
    int left;
    int top;
    int width;
    int height;
};

constexpr QRect ToPixels(const Rect& rect, double scale = 1.0) noexcept {
    return {ToPixels(rect.left, scale), ToPixels(rect.top, scale), ToPixels(rect.width, scale),
            ToPixels(rect.height, scale)};
}

}  // namespace twips
