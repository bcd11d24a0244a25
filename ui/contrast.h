// Contrast between colours as WCAG measures it, and colours lifted just
// enough to stand out from a background.
#pragma once

#include <QColor>

namespace ui {

// WCAG 2's least contrast for the boundary of a control against what lies
// around it.
inline constexpr double kBoundaryContrast = 3.0;

// The contrast ratio of two colours, from 1 (alike) to 21 (black and white).
double ContrastRatio(const QColor& a, const QColor& b);

// `colour` where it stands out from `background` by kBoundaryContrast
// already; otherwise the least mix of it with white or black (whichever is
// further from the background) that does.
QColor StandingOut(const QColor& colour, const QColor& background);

}  // namespace ui
