// Where a window goes so that it stands in the middle of the screen.
#pragma once

namespace ui {

// The edge (left or top) that centres an extent of a window on the same
// extent of the screen, in any one unit. Each half is taken before the
// subtraction, so an odd size gives half a unit; nothing clamps the result:
// a screen smaller than the window gives a negative edge, and the window
// overhangs it equally on both sides.
constexpr double CentredEdge(double screen, double window) noexcept {
    return screen / 2.0 - window / 2.0;
}

}  // namespace ui
