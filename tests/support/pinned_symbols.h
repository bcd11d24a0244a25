// Number symbol sets pinned in the source, so that tests and the fuzz
// target fix the check's behaviour whatever locales the machine has.
#pragma once

#include "check/cardcheck.h"

namespace cardcheck::pinned {

inline constexpr NumberSymbols kClassic{".", ""};
inline constexpr NumberSymbols kEnUs{".", ","};
inline constexpr NumberSymbols kDeDe{",", "."};
inline constexpr NumberSymbols kFrFr{",", "\u202F"};

}  // namespace cardcheck::pinned
