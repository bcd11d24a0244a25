#include "gtk_settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <variant>
#include <vector>

namespace gtk_settings {
namespace {

using namespace std::string_view_literals;

// The part of a Values that a property fills.
using Field = std::variant<std::string Values::*, bool Values::*, int Values::*, unsigned Values::*>;

struct Property {
    std::string_view name;          // GtkSettings' property
    std::string_view xsettingName;  // the XSETTINGS name that GDK maps to it, if any (gdksettings.c)
    Field field;
    std::int64_t minimum = 0;  // the range that GTK declares for the property, for the numbers
    std::int64_t maximum = 0;
};

// The properties as gtksettings.c installs them.
const std::array<Property, 11> kProperties{{
    {"gtk-font-name", "Gtk/FontName", &Values::fontName},
    {"gtk-icon-theme-name", "Net/IconThemeName", &Values::iconThemeName},
    {"gtk-fallback-icon-theme", "", &Values::fallbackIconTheme},
    {"gtk-theme-name", "Net/ThemeName", &Values::themeName},
    {"gtk-application-prefer-dark-theme", "", &Values::applicationPreferDarkTheme},
    {"gtk-cursor-blink-time", "Net/CursorBlinkTime", &Values::cursorBlinkTime, 100, INT_MAX},
    {"gtk-double-click-distance", "Net/DoubleClickDistance", &Values::doubleClickDistance, 0, INT_MAX},
    {"gtk-double-click-time", "Net/DoubleClickTime", &Values::doubleClickTime, 0, INT_MAX},
    {"gtk-dnd-drag-threshold", "Net/DndDragThreshold", &Values::dndDragThreshold, 1, INT_MAX},
    {"gtk-long-press-time", "", &Values::longPressTime, 0, INT_MAX},
    {"gtk-entry-password-hint-timeout", "", &Values::entryPasswordHintTimeout, 0, UINT_MAX},
}};

constexpr std::string_view kDefaultTheme = "Adwaita";

// The themes that GTK's own resources hold, as "<name>/<file>" under
// /org/gtk/libgtk/theme/: GTK loads these without a folder, so without a
// settings.ini.
constexpr std::string_view kBuiltInThemeFiles[] = {
    "Adwaita/gtk.css",
    "Adwaita/gtk-dark.css",
    "Adwaita/gtk-contained.css",
    "Adwaita/gtk-contained-dark.css",
    "HighContrast/gtk.css",
    "HighContrast/gtk-contained.css",
    "HighContrast/gtk-contained-inverse.css",
    "HighContrastInverse/gtk.css",
    "win32/gtk.css",
    "win32/gtk-win32-base.css",
};

// The folders that _gtk_css_find_theme_dir tries in a theme, newest first.
constexpr std::string_view kThemeVersionFolders[] = {
    "gtk-3.24", "gtk-3.22", "gtk-3.20", "gtk-3.18", "gtk-3.16", "gtk-3.14", "gtk-3.0",
};

// --- GLib's text helpers -------------------------------------------------

// g_ascii_isspace, which unlike isspace leaves out the vertical tab.
constexpr bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// isspace in the C locale, as strtol skips it.
constexpr bool IsCSpace(char c) { return IsAsciiSpace(c) || c == '\v'; }

constexpr bool IsAsciiControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

constexpr bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool ContinuesUtf8(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// g_utf8_find_next_char: past the byte at `i` and the continuation bytes after it.
std::size_t NextChar(std::string_view text, std::size_t i) {
    ++i;
    while (i < text.size() && ContinuesUtf8(text[i])) ++i;
    return i;
}

// g_utf8_validate: well-formed UTF-8, no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (!ContinuesUtf8(text[i + k])) return false;
        i += length;
    }
    return true;
}

// g_build_filename of two parts: an empty part adds nothing.
std::string Join(std::string_view folder, std::string_view rest) {
    if (folder.empty()) return std::string(rest);
    std::string path(folder);
    path += '/';
    path += rest;
    return path;
}

// g_strsplit on ':' of a non-empty list: empty items kept.
std::vector<std::string> SplitSearchPath(std::string_view list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = list.find(':', start);
        items.emplace_back(list.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos) return items;
        start = colon + 1;
    }
}

// --- GKeyFile ----------------------------------------------------------------

// The [Settings] group as g_key_file_load_from_file (G_KEY_FILE_NONE) keeps it:
// its keys in the order that g_key_file_get_keys gives them (a key given twice
// twice), each with its last value. Keys with a locale are left out: none of
// them names a property.
struct SettingsGroup {
    std::vector<std::string> keys;
    std::map<std::string, std::string, std::less<>> values;
};

enum class Load { kLoaded, kFailed, kUnknown };

struct KeyFile {
    Load load = Load::kFailed;
    std::optional<SettingsGroup> settings;
};

constexpr std::string_view kSettingsGroup = "Settings";

// g_key_file_line_is_group, on a line without its leading whitespace.
bool IsGroupLine(std::string_view line) {
    if (line.empty() || line[0] != '[') return false;
    std::size_t p = 1;
    while (p < line.size() && line[p] != ']') p = NextChar(line, p);
    if (p >= line.size()) return false;
    // GLib takes whitespace, and stray continuation bytes, after the ']'.
    p = NextChar(line, p);
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) p = NextChar(line, p);
    return p >= line.size();
}

// g_key_file_is_group_name.
bool IsGroupName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (c == '[' || c == ']' || IsAsciiControl(c)) return false;
    return true;
}

enum class KeyName { kValid, kInvalid, kUnknown };

// g_key_file_is_key_name; a locale in brackets with any but ASCII in it is
// left to GLib's Unicode tables.
KeyName CheckKeyName(std::string_view key) {
    std::size_t q = 0;
    while (q < key.size() && key[q] != '=' && key[q] != '[' && key[q] != ']') q = NextChar(key, q);
    if (q == 0) return KeyName::kInvalid;
    if (key[0] == ' ' || key[q - 1] == ' ') return KeyName::kInvalid;
    if (q < key.size() && key[q] == '[') {
        ++q;
        while (q < key.size() && key[q] != ']') {
            const char c = key[q];
            if (static_cast<unsigned char>(c) >= 0x80) return KeyName::kUnknown;
            if (!IsAsciiAlnum(c) && c != '-' && c != '_' && c != '.' && c != '@') return KeyName::kInvalid;
            ++q;
        }
        if (q >= key.size()) return KeyName::kInvalid;
        ++q;
    }
    return q < key.size() ? KeyName::kInvalid : KeyName::kValid;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

KeyFile ParseKeyFile(std::string_view text) {
    // GLib reads lines as C strings: what a NUL does to them is not modelled.
    if (text.find('\0') != std::string_view::npos) return {Load::kUnknown, {}};

    std::optional<std::string> current;
    std::optional<std::string> start;
    SettingsGroup settings;
    bool hasSettings = false;

    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t newline = text.find('\n', position);
        std::string_view line;
        if (newline == std::string_view::npos) {
            line = text.substr(position);
            position = text.size();
        } else {
            line = text.substr(position, newline - position);
            position = newline + 1;
            // Only a line that a newline ends loses its carriage return.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        }
        std::size_t first = 0;
        while (first < line.size() && IsAsciiSpace(line[first])) ++first;
        const std::string_view rest = line.substr(first);
        if (rest.empty() || rest[0] == '#') continue;

        if (IsGroupLine(rest)) {
            const std::string_view name = rest.substr(1, rest.rfind(']') - 1);
            if (!IsGroupName(name)) return {Load::kFailed, {}};
            current = std::string(name);
            if (!start) start = current;
            if (name == kSettingsGroup) hasSettings = true;
            continue;
        }

        const std::size_t equals = rest.find('=');
        if (equals == std::string_view::npos || equals == 0) return {Load::kFailed, {}};
        if (!current) return {Load::kFailed, {}};

        std::size_t keyEnd = equals;
        while (keyEnd > 0 && IsAsciiSpace(rest[keyEnd - 1])) --keyEnd;
        const std::string_view key = rest.substr(0, keyEnd);
        switch (CheckKeyName(key)) {
        case KeyName::kValid:
            break;
        case KeyName::kInvalid:
            return {Load::kFailed, {}};
        case KeyName::kUnknown:
            return {Load::kUnknown, {}};
        }
        std::size_t valueStart = equals + 1;
        while (valueStart < rest.size() && IsAsciiSpace(rest[valueStart])) ++valueStart;
        const std::string_view value = rest.substr(valueStart);

        if (current == start && key == "Encoding"sv && !EqualsIgnoringAsciiCase(value, "UTF-8"))
            return {Load::kFailed, {}};

        if (*current == kSettingsGroup && key.find('[') == std::string_view::npos) {
            settings.keys.emplace_back(key);
            settings.values.insert_or_assign(std::string(key), std::string(value));
        }
    }
    KeyFile file{Load::kLoaded, {}};
    if (hasSettings) file.settings = std::move(settings);
    return file;
}

// g_key_file_get_string's unescaping; nullopt for an invalid escape.
std::optional<std::string> Unescape(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
        case 's': text += ' '; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        default: return std::nullopt;
        }
    }
    return text;
}

// g_key_file_get_boolean: "true", "false", "1" or "0", with whitespace after it.
std::optional<bool> ParseBoolean(std::string_view value) {
    while (!value.empty() && IsAsciiSpace(value.back())) value.remove_suffix(1);
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return std::nullopt;
}

// g_key_file_get_integer: strtol in base 10, anything after GLib's whitespace
// ignored, within gint.
std::optional<int> ParseInteger(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && IsCSpace(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    const std::size_t digits = i;
    std::int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (value[i] - '0');
        if (magnitude > std::int64_t{INT_MAX} + 1) magnitude = std::int64_t{INT_MAX} + 2;  // out of range, stays so
    }
    if (i == digits) return std::nullopt;
    if (i < value.size() && !IsAsciiSpace(value[i])) return std::nullopt;
    const std::int64_t number = negative ? -magnitude : magnitude;
    if (number < INT_MIN || number > INT_MAX) return std::nullopt;
    return static_cast<int>(number);
}

// gtk_settings_load_from_key_file for one property: the value read as its
// type, then g_param_value_convert with strict validation, which drops a
// number out of the range rather than clamp it.
void ApplyFileValue(const Property& property, std::string_view raw, Values& values) {
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(values.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                if (!IsUtf8(raw)) return;
                if (auto text = Unescape(raw)) values.*member = std::move(*text);
            } else if constexpr (std::is_same_v<T, bool>) {
                if (auto flag = ParseBoolean(raw)) values.*member = *flag;
            } else {
                const auto number = ParseInteger(raw);
                if (!number) return;
                // The integer travels as a glong and is cast to the property's type.
                const auto converted = static_cast<std::int64_t>(static_cast<T>(*number));
                if (converted < property.minimum || converted > property.maximum) return;
                values.*member = static_cast<T>(converted);
            }
        },
        property.field);
}

const Property* FindProperty(std::string_view key) {
    // g_object_class_find_property tries the name with '_' as '-' too.
    std::string name(key);
    for (char& c : name)
        if (c == '_') c = '-';
    for (const Property& property : kProperties)
        if (property.name == name) return &property;
    return nullptr;
}

// The XSETTINGS value over the files' one, through g_value_transform and
// g_param_value_validate (which clamps here); false where it is not modelled.
bool ApplyXSetting(const Property& property, const x11::XSettingValue& setting, Values& values) {
    if (std::holds_alternative<x11::XSettingColour>(setting)) return false;
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(values.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                if (const auto* number = std::get_if<std::int32_t>(&setting)) {
                    values.*member = std::to_string(*number);
                } else {
                    // GDK copies the string as a C string.
                    const std::string& text = std::get<std::string>(setting);
                    values.*member = text.substr(0, text.find('\0'));
                }
            } else if constexpr (std::is_same_v<T, int>) {
                // GLib transforms no string to a number: the files' value stays.
                if (const auto* number = std::get_if<std::int32_t>(&setting))
                    values.*member = static_cast<int>(
                        std::clamp<std::int64_t>(*number, property.minimum, property.maximum));
            }
        },
        property.field);
    return true;
}

// --- The folders ----------------------------------------------------------------

struct Folders {
    std::string home;                      // g_get_home_dir
    std::string userConfig;                // g_get_user_config_dir
    std::vector<std::string> systemConfig;  // g_get_system_config_dirs
    std::string userData;                  // g_get_user_data_dir
    std::vector<std::string> systemData;   // g_get_system_data_dirs
    std::string themePrefix;               // GTK_DATA_PREFIX, or GTK's prefix
};

Folders FindFolders(const Desktop& desktop) {
    const auto variable = [&](std::string_view name) -> const std::string* {
        const auto found = desktop.environment.find(name);
        return found == desktop.environment.end() ? nullptr : &found->second;
    };
    const auto nonEmpty = [&](std::string_view name, std::string_view otherwise) {
        const std::string* value = variable(name);
        return value && !value->empty() ? *value : std::string(otherwise);
    };
    Folders folders;
    const std::string* home = variable("HOME");
    folders.home = home ? *home : desktop.userDatabaseHome;
    folders.userConfig = nonEmpty("XDG_CONFIG_HOME", Join(folders.home, ".config"));
    folders.systemConfig = SplitSearchPath(nonEmpty("XDG_CONFIG_DIRS", "/etc/xdg"));
    folders.userData = nonEmpty("XDG_DATA_HOME", Join(folders.home, ".local/share"));
    folders.systemData = SplitSearchPath(nonEmpty("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"));
    const std::string* prefix = variable("GTK_DATA_PREFIX");
    folders.themePrefix = prefix ? *prefix : "/usr";
    return folders;
}

// The settings.ini files in the order that gtk_settings_init reads them.
std::vector<std::string> SettingsFiles(const Folders& folders) {
    std::vector<std::string> paths{"/usr/share/gtk-3.0/settings.ini", "/etc/gtk-3.0/settings.ini"};
    for (const std::string& folder : folders.systemConfig) paths.push_back(Join(folder, "gtk-3.0/settings.ini"));
    paths.push_back(Join(folders.userConfig, "gtk-3.0/settings.ini"));
    return paths;
}

// The folder of the theme's CSS file, as _gtk_css_find_theme finds it.
std::optional<std::string> FindThemeFolder(const Desktop& desktop, const Folders& folders, std::string_view name,
                                           std::string_view file) {
    std::vector<std::string> bases{Join(folders.userData, "themes"), Join(folders.home, ".themes")};
    for (const std::string& folder : folders.systemData) bases.push_back(Join(folder, "themes"));
    bases.push_back(Join(folders.themePrefix, "share/themes"));
    for (const std::string& base : bases) {
        const std::string theme = Join(base, name);
        for (const std::string_view version : kThemeVersionFolders) {
            std::string folder = Join(theme, version);
            if (desktop.exists(Join(folder, file))) return folder;
        }
    }
    return std::nullopt;
}

struct Theme {
    std::string name;
    std::optional<std::string> variant;
};

// get_theme_name: GTK_THEME as "name[:variant]", else the settings' theme,
// dark where they prefer it.
Theme ThemeToLoad(const Desktop& desktop, const Values& values) {
    if (const auto found = desktop.environment.find("GTK_THEME");
        found != desktop.environment.end() && !found->second.empty()) {
        Theme theme{found->second, std::nullopt};
        if (const std::size_t colon = theme.name.rfind(':'); colon != std::string::npos) {
            theme.variant = theme.name.substr(colon + 1);
            theme.name.resize(colon);
        }
        return theme;
    }
    Theme theme{values.themeName.empty() ? std::string(kDefaultTheme) : values.themeName, std::nullopt};
    if (values.applicationPreferDarkTheme) theme.variant = "dark";
    return theme;
}

// Whether the theme that settings_update_theme loads has no settings.ini of
// its own, following _gtk_css_provider_load_named's fallbacks.
bool ThemeHasNoSettings(const Desktop& desktop, const Folders& folders, std::string name,
                        std::optional<std::string> variant) {
    for (;;) {
        // A name or variant that could leave the themes' folders, or an empty
        // name, is not modelled.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
        if (variant && variant->find('/') != std::string::npos) return false;
        const std::string file = variant ? "gtk-" + *variant + ".css" : "gtk.css";
        const std::string resource = name + "/" + file;
        for (const std::string_view builtIn : kBuiltInThemeFiles)
            if (builtIn == resource) return true;
        if (const auto folder = FindThemeFolder(desktop, folders, name, file))
            return !desktop.exists(Join(*folder, "settings.ini"));
        if (variant)
            variant.reset();
        else
            name = kDefaultTheme;
    }
}

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// GLib's g_get_user_database_entry: LOGNAME's entry where it is this user's, else the uid's.
std::string UserDatabaseHome() {
    const passwd* entry = nullptr;
    if (const char* logname = std::getenv("LOGNAME")) {
        entry = getpwnam(logname);
        if (entry && entry->pw_uid != getuid()) entry = nullptr;
    }
    if (!entry) entry = getpwuid(getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string("/");
}

// The largest settings.ini read; a larger one is refused.
constexpr off_t kMaxFileSize = 1 << 20;

SettingsFile ReadFile(const std::string& path) {
    if (access(path.c_str(), F_OK) != 0) return {SettingsFile::State::kAbsent, {}};
    // Without blocking on a FIFO, where GLib would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {SettingsFile::State::kUnloadable, {}};
    SettingsFile file{SettingsFile::State::kText, {}};
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        file.state = SettingsFile::State::kUnloadable;
    } else if (status.st_size > kMaxFileSize) {
        file.state = SettingsFile::State::kUnknown;
    } else {
        std::array<char, 4096> buffer;
        for (;;) {
            const ssize_t count = read(fd, buffer.data(), buffer.size());
            if (count == 0) break;
            if (count < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                file = {SettingsFile::State::kUnknown, {}};
                break;
            }
            file.text.append(buffer.data(), static_cast<std::size_t>(count));
            if (file.text.size() > static_cast<std::size_t>(kMaxFileSize)) {
                file = {SettingsFile::State::kUnknown, {}};
                break;
            }
        }
    }
    close(fd);
    return file;
}

}  // namespace

std::optional<Values> Resolve(const Desktop& desktop, const x11::XSettings& xsettings) {
    // GLib's overlays can stand in for GTK's built-in themes.
    if (desktop.environment.contains("G_RESOURCE_OVERLAYS")) return std::nullopt;
    const Folders folders = FindFolders(desktop);
    Values values;
    for (const std::string& path : SettingsFiles(folders)) {
        const SettingsFile file = desktop.read(path);
        if (file.state == SettingsFile::State::kUnknown) return std::nullopt;
        if (file.state != SettingsFile::State::kText) continue;
        const KeyFile keyFile = ParseKeyFile(file.text);
        if (keyFile.load == Load::kUnknown) return std::nullopt;
        // GTK skips a file that GLib cannot load, or that has no [Settings].
        if (keyFile.load == Load::kFailed || !keyFile.settings) continue;
        for (const std::string& key : keyFile.settings->keys)
            if (const Property* property = FindProperty(key))
                ApplyFileValue(*property, keyFile.settings->values.find(key)->second, values);
    }

    for (const Property& property : kProperties) {
        if (property.xsettingName.empty()) continue;
        const auto setting = xsettings.find(property.xsettingName);
        if (setting != xsettings.end() && !ApplyXSetting(property, setting->second, values)) return std::nullopt;
    }

    const Theme theme = ThemeToLoad(desktop, values);
    if (!ThemeHasNoSettings(desktop, folders, theme.name, theme.variant)) return std::nullopt;
    return values;
}

std::optional<Values> FromDesktop(const x11::XSettings& xsettings) {
    Desktop desktop;
    for (const std::string_view name : kEnvironmentVariables)
        if (auto value = Variable(std::string(name).c_str())) desktop.environment.emplace(name, std::move(*value));
    if (!desktop.environment.contains("HOME")) desktop.userDatabaseHome = UserDatabaseHome();
    desktop.exists = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
    desktop.read = ReadFile;
    return Resolve(desktop, xsettings);
}

}  // namespace gtk_settings
