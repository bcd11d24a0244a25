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
// 7 twips, and equal twips always give equal pixels.
constexpr int ToPixels(int twips) noexcept {
    return (twips >= 0 ? twips + kPerPixel / 2 : twips - kPerPixel / 2) / kPerPixel;
}

static_assert(ToPixels(0) == 0 && ToPixels(7) == 0 && ToPixels(8) == 1 && ToPixels(15) == 1);
static_assert(ToPixels(-8) == -1 && ToPixels(1488) == 99 && ToPixels(2460) == 164);

// A place and size in twips: left and top edges relative to the parent's
// top-left corner (the screen, for a window's client area).
struct Rect {
    int left;
    int top;
    int width;
    int height;
};

constexpr QRect ToPixels(const Rect& rect) noexcept {
    return {ToPixels(rect.left), ToPixels(rect.top), ToPixels(rect.width), ToPixels(rect.height)};
}

}  // namespace twips
