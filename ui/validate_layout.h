// The main window's layout: its place and size in twips, each control's,
// the texts, colours and fonts. The window and the tests read it from here.
#pragma once

#include <array>

#include "layout.h"

namespace ui::validate_layout {

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kRed{255, 0, 0};

inline constexpr FontChoice kNumberFont{"Fixedsys", 10.8};
inline constexpr FontChoice kLabelFont{"Arial", 9};
inline constexpr FontChoice kTitleFont{"Trebuchet MS", 18};

// The client area on the screen, then each control relative to its parent.
inline constexpr WindowLayout kWindow{"Dividu's Credit Card Number Validator", {1488, 2460, 7128, 3048}, kBlack};
inline constexpr ControlRow kMarco{"marco", {120, 840, 6852, 2052}, "Number"};
inline constexpr ControlRow kQuesesto{"quesesto", {120, 1560, 1812, 372}, "What's this?"};
inline constexpr ControlRow kSalir{"salir", {5400, 1560, 1332, 372}, "Exit"};
inline constexpr ControlRow kValidar{"validar", {5400, 960, 1212, 372}, "Validate"};
inline constexpr ControlRow kCajadetexto{"cajadetexto", {1560, 960, 3612, 360}, ""};
inline constexpr ControlRow kEnternum{"enternum", {120, 960, 1332, 372}, "Enter number:"};
inline constexpr ControlRow kTitulo{"titulo", {1200, 240, 5052, 492}, "Credit Card Number Validator"};

// Every control in creation order: a later control is drawn over an earlier one.
inline constexpr std::array<const ControlRow*, 7> kControls{&kMarco,        &kQuesesto, &kSalir, &kValidar,
                                                            &kCajadetexto, &kEnternum, &kTitulo};

// The controls that take the keyboard focus, from the one that holds it at
// start: Tab goes round them in this order, Shift+Tab back. The labels and
// the frame never take it.
inline constexpr std::array<const ControlRow*, 4> kTabOrder{&kCajadetexto, &kValidar, &kSalir, &kQuesesto};

}  // namespace ui::validate_layout
