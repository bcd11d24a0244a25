#include "gtk_settings.h"
namespace x11 { std::optional<XSettings> ScreenXSettings() { return XSettings{}; } }
namespace gtk_settings { std::optional<Values> FromDesktop(const x11::XSettings&) { return Values{}; } }
