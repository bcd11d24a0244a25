// GTK's settings against what GTK 3.24.38 itself gave for the same files,
// environment and XSETTINGS (printed by tests/display/gtk_settings_print.py
// under each of these desktops); no file is read and no display opened.
#include "gtk_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace gtk_settings {

// GoogleTest finds this through the namespace of Values, so it stands in gtk_settings itself and
// not in the unnamed namespace below. Strings go through PrintToString, which quotes and escapes
// them: a vertical tab or spaces at the end of a font name can be seen in a failure's text.
void PrintTo(const Values& v, std::ostream* os) {
    *os << "{font " << testing::PrintToString(v.fontName) << ", icons " << testing::PrintToString(v.iconThemeName)
        << ", fallback icons " << testing::PrintToString(v.fallbackIconTheme) << ", theme "
        << testing::PrintToString(v.themeName) << ", dark " << v.applicationPreferDarkTheme << ", blink "
        << v.cursorBlinkTime << ", double-click " << v.doubleClickDistance << " px " << v.doubleClickTime
        << " ms, drag " << v.dndDragThreshold << ", long press " << v.longPressTime << ", password hint "
        << v.entryPasswordHintTimeout << "}";
}

namespace {

// The user's file as HOME=/r/home leads to it while XDG_CONFIG_HOME is unset. It has to agree with
// the HOME that MakeDesktop sets; a case that sets another HOME or an XDG_CONFIG_HOME no longer
// reaches this file.
constexpr char kUserFile[] = "/r/home/.config/gtk-3.0/settings.ini";

// Files by path: a text, or nullopt for a folder of that name.
using Files = std::map<std::string, std::optional<std::string>>;
using Environment = std::map<std::string, std::string, std::less<>>;

// A desktop of the test's own: HOME, XDG_CONFIG_DIRS and XDG_DATA_DIRS under
// /r, as the printing script's desktops have them.
Desktop MakeDesktop(const Files& files, const Environment& environment = {}) {
    Desktop desktop;
    // XDG_CONFIG_HOME and XDG_DATA_HOME stay unset, so unless a case names them the user's own
    // folders are found from HOME.
    desktop.environment = {{"HOME", "/r/home"}, {"XDG_CONFIG_DIRS", "/r/xdg"}, {"XDG_DATA_DIRS", "/r/data"}};
    // A case's variable replaces a default of the same name, where insert would keep the default:
    // {"HOME", "/r/nowhere"} takes the place of /r/home. Nothing here can remove a default;
    // ConfigFolders does that afterwards.
    for (const auto& [name, value] : environment) desktop.environment.insert_or_assign(name, value);
    // Both functions hold their own copy of the map. A test may pass a temporary and keep the
    // Desktop, and a reference would then dangle by the time Resolve calls them. A folder exists
    // too, as its path is a key of the map.
    desktop.exists = [files](const std::string& path) { return files.contains(path); };
    desktop.read = [files](const std::string& path) {
        // Three answers: a path not in the map is absent, one with nullopt is there but cannot be
        // loaded, and one with an empty string is a readable file of no bytes.
        const auto file = files.find(path);
        if (file == files.end()) return SettingsFile{SettingsFile::State::kAbsent, {}};
        if (!file->second) return SettingsFile{SettingsFile::State::kUnloadable, {}};
        return SettingsFile{SettingsFile::State::kText, *file->second};
    };
    return desktop;
}

// One text of the user's settings.ini and what Resolve must make of it. Values{} and nullopt are
// different answers: with Values{} the defaults stand, because the file was dropped whole or its
// keys were skipped or changed nothing, while nullopt means that Resolve gives no values at all.
struct KeyFileCase {
    const char* label;
    std::string text;  // the user's settings.ini
    std::optional<Values> values;
};

// Without this GoogleTest would print a case as its raw bytes; the label tells which row of the
// table failed.
void PrintTo(const KeyFileCase& c, std::ostream* os) { *os << c.label; }

class UserSettingsFile : public testing::TestWithParam<KeyFileCase> {};

TEST_P(UserSettingsFile, GivesWhatGtkGives) {
    const KeyFileCase& c = GetParam();
    // The user's file is the one file of this desktop and there are no XSETTINGS, so a value other
    // than a default can come from c.text alone. Both sides are optionals: a refusal equals
    // nullopt, but not a Values that holds just the defaults.
    EXPECT_EQ(Resolve(MakeDesktop({{kUserFile, c.text}}), {}), c.values);
}

// The length has to be given: from "\0" alone the constructor would stop at the first NUL and make
// an empty string, and the row that uses this would then test a plain "AB".
const std::string kNul("\0", 1);

// Several rows for a file that fails whole put a good key before the bad line: gtk-font-name=A
// before foo must still give the default font. Where one bad value is skipped, a good key beside
// it must survive, as gtk-theme-name=T does after the bad escape. Numbers sit at the edges:
// 2147483648 is one past INT_MAX and is dropped, 2147483647 is kept, and -1 for an unsigned
// becomes 4294967295, which the password hint takes and the long press does not. A row names just
// the fields that differ from Values{}.
INSTANTIATE_TEST_SUITE_P(
    Texts, UserSettingsFile,
    testing::Values(
        KeyFileCase{"empty file", "", Values{}},
        KeyFileCase{"the common keys",
                    "# written by the desktop\n[Settings]\ngtk-theme-name=Adwaita\ngtk-icon-theme-name=Papirus\n"
                    "gtk-font-name=Cantarell 11\ngtk-application-prefer-dark-theme=1\n",
                    Values{.fontName = "Cantarell 11", .iconThemeName = "Papirus", .applicationPreferDarkTheme = true}},
        KeyFileCase{"every key",
                    "[Settings]\ngtk-fallback-icon-theme=gnome\ngtk-cursor-blink-time=1000\n"
                    "gtk-double-click-distance=7\ngtk-double-click-time=250\ngtk-dnd-drag-threshold=12\n"
                    "gtk-long-press-time=800\ngtk-entry-password-hint-timeout=600\n",
                    Values{.fallbackIconTheme = "gnome",
                           .cursorBlinkTime = 1000,
                           .doubleClickDistance = 7,
                           .doubleClickTime = 250,
                           .dndDragThreshold = 12,
                           .longPressTime = 800,
                           .entryPasswordHintTimeout = 600}},
        // Syntax.
        KeyFileCase{"spaces round key and value, kept at the value's end",
                    "  [Settings]  \n  gtk-font-name   =   Serif 9  \n", Values{.fontName = "Serif 9  "}},
        KeyFileCase{"a vertical tab is no whitespace to GLib", "[Settings]\n\vgtk-font-name=A\ngtk-theme-name=\vT\v\n",
                    Values{.themeName = "\vT\v"}},
        KeyFileCase{"strtol skips a vertical tab before a number, GLib none after a value",
                    "[Settings]\ngtk-double-click-time=\v12\ngtk-long-press-time=13\v\n"
                    "gtk-application-prefer-dark-theme=true\v\n",
                    Values{.doubleClickTime = 12}},
        KeyFileCase{"CRLF lines", "[Settings]\r\ngtk-font-name=A 1\r\n", Values{.fontName = "A 1"}},
        KeyFileCase{"a carriage return on the last line without a newline stays", "[Settings]\ngtk-font-name=A\r",
                    Values{.fontName = "A\r"}},
        KeyFileCase{"a group line ending in a carriage return at the end fails the file",
                    "[Settings]\ngtk-font-name=A\n[X]\r", Values{}},
        KeyFileCase{"key before any group fails the file", "gtk-font-name=A\n[Settings]\ngtk-font-name=B\n", Values{}},
        KeyFileCase{"a line that is nothing fails the file", "[Settings]\ngtk-font-name=A\nfoo\n", Values{}},
        KeyFileCase{"an empty key fails the file", "[Settings]\ngtk-font-name=A\n=B\n", Values{}},
        KeyFileCase{"an invalid group name fails the file", "[Settings]\ngtk-font-name=A\n[a[b]\n", Values{}},
        KeyFileCase{"an invalid locale fails the file", "[Settings]\ngtk-font-name[d e]=X\ngtk-icon-theme-name=Y\n",
                    Values{}},
        KeyFileCase{"a key with a space before its locale fails the file", "[Settings]\ngtk-font-name [de]=X\n",
                    Values{}},
        KeyFileCase{"a locale key names no property", "[Settings]\ngtk-font-name[de]=X\ngtk-font-name=Y\n",
                    Values{.fontName = "Y"}},
        KeyFileCase{"stray UTF-8 continuation bytes after a group's bracket", "[Settings] \x80\ngtk-font-name=A\n",
                    Values{.fontName = "A"}},
        KeyFileCase{"no [Settings] group", "[Other]\ngtk-font-name=A\n", Values{}},
        KeyFileCase{"a group given twice, and a key: the last value, the last key",
                    "[Settings]\ngtk-font-name=A 1\ngtk-font-name=B 2\n[Other]\ngtk-font-name=O\n[Settings]\n"
                    "gtk-font-name=C\\s3\n",
                    Values{.fontName = "C 3"}},
        KeyFileCase{"a key with '_' is the property with '-'", "[Settings]\ngtk_font_name=A 1\n",
                    Values{.fontName = "A 1"}},
        KeyFileCase{"a key with spaces is no property", "[Settings]\ngtk font name=X\n", Values{}},
        KeyFileCase{"unknown keys are skipped", "[Settings]\ngtk-no-such-thing=1\ngtk-font-name=A\n",
                    Values{.fontName = "A"}},
        KeyFileCase{"Encoding other than UTF-8 in the first group fails the file",
                    "[Settings]\nEncoding=latin1\ngtk-font-name=A\n", Values{}},
        KeyFileCase{"Encoding UTF-8 in any case", "[Settings]\nEncoding=utf-8\ngtk-font-name=A\n",
                    Values{.fontName = "A"}},
        KeyFileCase{"Encoding in a later group is a key", "[A]\n[Settings]\nEncoding=latin1\ngtk-font-name=A\n",
                    Values{.fontName = "A"}},
        KeyFileCase{"a NUL byte is not modelled", "[Settings]\ngtk-font-name=A" + kNul + "B\n", std::nullopt},
        KeyFileCase{"a non-ASCII locale is not modelled", "[Settings]\ngtk-font-name[\xc3\xa9]=X\n", std::nullopt},
        // Strings.
        KeyFileCase{"escapes", "[Settings]\ngtk-font-name=\\sA\\tB\\\\C\\nD\\r\n", Values{.fontName = " A\tB\\C\nD\r"}},
        KeyFileCase{"an invalid escape skips the key", "[Settings]\ngtk-font-name=A\\x\ngtk-theme-name=T\n",
                    Values{.themeName = "T"}},
        KeyFileCase{"an escape at the end skips the key", "[Settings]\ngtk-font-name=A\\\n", Values{}},
        KeyFileCase{"a value that is not UTF-8 skips the key", "[Settings]\ngtk-font-name=A\xe9\ngtk-icon-theme-name=I\n",
                    Values{.iconThemeName = "I"}},
        KeyFileCase{"an overlong UTF-8 form skips the key", "[Settings]\ngtk-font-name=\xc0\xaf\n", Values{}},
        KeyFileCase{"a UTF-8 surrogate skips the key", "[Settings]\ngtk-font-name=\xed\xa0\x80\n", Values{}},
        KeyFileCase{"UTF-8", "[Settings]\ngtk-font-name=Noto Sans CJK \xe6\x97\xa5\xf0\x9f\x98\x80 10\n",
                    Values{.fontName = "Noto Sans CJK \xe6\x97\xa5\xf0\x9f\x98\x80 10"}},
        KeyFileCase{"empty strings", "[Settings]\ngtk-theme-name=\ngtk-icon-theme-name=\n",
                    Values{.iconThemeName = "", .themeName = ""}},
        // Booleans.
        KeyFileCase{"true with whitespace after it", "[Settings]\ngtk-application-prefer-dark-theme=true \t\n",
                    Values{.applicationPreferDarkTheme = true}},
        KeyFileCase{"True is no boolean", "[Settings]\ngtk-application-prefer-dark-theme=True\n", Values{}},
        KeyFileCase{"2 is no boolean", "[Settings]\ngtk-application-prefer-dark-theme=2\n", Values{}},
        KeyFileCase{"a later false", "[Settings]\ngtk-application-prefer-dark-theme=1\ngtk_application_prefer_dark_theme=0\n",
                    Values{}},
        // Numbers: out of the range is dropped, not clamped.
        KeyFileCase{"below the minimum", "[Settings]\ngtk-cursor-blink-time=50\ngtk-dnd-drag-threshold=0\n", Values{}},
        KeyFileCase{"the minimum", "[Settings]\ngtk-cursor-blink-time=100\ngtk-dnd-drag-threshold=1\n",
                    Values{.cursorBlinkTime = 100, .dndDragThreshold = 1}},
        KeyFileCase{"past gint", "[Settings]\ngtk-cursor-blink-time=2147483648\ngtk-double-click-time=2147483647\n",
                    Values{.doubleClickTime = INT_MAX}},
        KeyFileCase{"negative to an unsigned: wraps, then the range",
                    "[Settings]\ngtk-entry-password-hint-timeout=-1\ngtk-long-press-time=-1\n",
                    Values{.entryPasswordHintTimeout = UINT_MAX}},
        KeyFileCase{"a sign, and anything after a space", "[Settings]\ngtk-long-press-time=+7\ngtk-double-click-time=12 zz\n",
                    Values{.doubleClickTime = 12, .longPressTime = 7}},
        KeyFileCase{"no number", "[Settings]\ngtk-dnd-drag-threshold=9.5\ngtk-double-click-time=0x10\ngtk-long-press-time=-\n",
                    Values{}},
        KeyFileCase{"a string for a number, a number for a string",
                    "[Settings]\ngtk-double-click-time=fast\ngtk-font-name=12\n", Values{.fontName = "12"}}));

// From one file to the next in GTK's order one key is left out, so the value that a key ends up
// with tells which file was the last to set it.
TEST(SettingsFiles, LaterFilesOverEarlierOnesInGtksOrder) {
    const Files files{
        {"/usr/share/gtk-3.0/settings.ini", "[Settings]\ngtk-font-name=Usr\ngtk-theme-name=Usr\ngtk-icon-theme-name=Usr\n"
                                            "gtk-fallback-icon-theme=Usr\ngtk-double-click-time=1\n"},
        {"/etc/gtk-3.0/settings.ini", "[Settings]\ngtk-font-name=Etc\ngtk-theme-name=Etc\ngtk-icon-theme-name=Etc\n"
                                      "gtk-fallback-icon-theme=Etc\n"},
        {"/r/a/gtk-3.0/settings.ini", "[Settings]\ngtk-font-name=A\ngtk-theme-name=A\ngtk-icon-theme-name=A\n"},
        {"/r/b/gtk-3.0/settings.ini", "[Settings]\ngtk-font-name=B\ngtk-theme-name=B\n"},
        {kUserFile, "[Settings]\ngtk-font-name=User\n"},
    };
    // Traced by key: all five files name a font and the user's wins; the theme ends at /r/b, the
    // icon theme at /r/a, the fallback at /etc and the double-click time at /usr/share. B over A
    // shows that a later item of XDG_CONFIG_DIRS overrides an earlier one.
    EXPECT_EQ(Resolve(MakeDesktop(files, {{"XDG_CONFIG_DIRS", "/r/a:/r/b"}}), {}),
              (Values{.fontName = "User",
                      .iconThemeName = "A",
                      .fallbackIconTheme = "Etc",
                      .themeName = "B",
                      .doubleClickTime = 1}));
}

// One environment and the folder it must lead to, told by the font name in that folder's
// settings.ini.
struct FolderCase {
    const char* label;
    // Laid over the variables of MakeDesktop. The value "<unset>" is this test's own marker for a
    // variable to take away.
    Environment environment;
    // The home folder as the password database has it. The rows give it even where HOME is set, so
    // that they also show HOME winning over it.
    std::string userDatabaseHome;
    std::optional<std::string> fontName;  // gtk-font-name from the file the folders lead to
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }

class ConfigFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(ConfigFolders, AreGlibs) {
    const FolderCase& c = GetParam();
    const auto file = [](const char* font) { return std::optional<std::string>("[Settings]\ngtk-font-name=" + std::string(font) + "\n"); };
    // The places that the rows lead to all hold a file at once, each with a font of its own, so a
    // wrong folder shows as a wrong name and not just as a missing one. The last path is relative:
    // it is what an empty folder name leads to.
    const Files files{
        {kUserFile, file("Home")},
        {"/r/cfg/gtk-3.0/settings.ini", file("ConfigHome")},
        {"/r/passwd/.config/gtk-3.0/settings.ini", file("Passwd")},
        {"/etc/xdg/gtk-3.0/settings.ini", file("EtcXdg")},
        {"gtk-3.0/settings.ini", file("Relative")},
    };
    Desktop desktop = MakeDesktop(files, c.environment);
    // MakeDesktop can set or replace a variable but not remove one, so the marked ones are erased
    // here, before Resolve sees them. The loop goes on from the iterator that erase returns,
    // because the erased one can no longer be advanced.
    for (auto i = desktop.environment.begin(); i != desktop.environment.end();)
        i = i->second == "<unset>" ? desktop.environment.erase(i) : std::next(i);
    desktop.userDatabaseHome = c.userDatabaseHome;
    const auto values = Resolve(desktop, {});
    // Ends the test on a refusal, since the next line reads through the optional.
    ASSERT_TRUE(values);
    // A row without a font name stands for folders that lead to no file, where the default font
    // must remain.
    EXPECT_EQ(values->fontName, c.fontName.value_or(Values{}.fontName));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ConfigFolders,
    testing::Values(FolderCase{"HOME", {}, "/r/passwd", "Home"},
                    FolderCase{"XDG_CONFIG_HOME over HOME", {{"XDG_CONFIG_HOME", "/r/cfg"}}, "/r/passwd", "ConfigHome"},
                    FolderCase{"an empty XDG_CONFIG_HOME is unset", {{"XDG_CONFIG_HOME", ""}}, "/r/passwd", "Home"},
                    FolderCase{"no HOME: the password database", {{"HOME", "<unset>"}}, "/r/passwd", "Passwd"},
                    FolderCase{"an empty XDG_CONFIG_DIRS is /etc/xdg",
                               {{"XDG_CONFIG_DIRS", ""}, {"HOME", "/r/nowhere"}}, "/r/passwd", "EtcXdg"},
                    FolderCase{"an empty item of XDG_CONFIG_DIRS is the working folder",
                               {{"XDG_CONFIG_DIRS", "/r/none:"}, {"HOME", "/r/nowhere"}}, "/r/passwd", "Relative"}));

// A set of theme files and an environment, and whether Resolve must refuse them. The values
// expected without a refusal are the same for all rows but for the dark flag, so the test builds
// them itself.
struct ThemeCase {
    const char* label;
    Files files;  // beside a user's settings.ini naming theme Foo
    Environment environment;
    // Adds gtk-application-prefer-dark-theme=true to the user's file, which makes the dark CSS
    // file of the theme the first choice unless GTK_THEME is set.
    bool darkInFile = false;
    bool refused = false;
};

void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.label; }

class ThemeFolder : public testing::TestWithParam<ThemeCase> {};

// GTK loads the settings.ini of the theme's folder over the user's: a theme
// that GTK would load from a folder holding one is refused, and none else.
TEST_P(ThemeFolder, WithSettingsIsRefused) {
    const ThemeCase& c = GetParam();
    Files files = c.files;
    // The user's file goes into a copy of the row's map, as the parameter is const. The first
    // literal is made a std::string because two character pointers cannot be added.
    files[kUserFile] = std::string("[Settings]\ngtk-theme-name=Foo\ngtk-font-name=User 9\n") +
                       (c.darkInFile ? "gtk-application-prefer-dark-theme=true\n" : "");
    const auto values = Resolve(MakeDesktop(files, c.environment), {});
    if (c.refused) {
        EXPECT_EQ(values, std::nullopt);
    } else {
        // The font must be the user's, never the theme's. The theme name stays Foo even in the row
        // where GTK_THEME picks Adwaita: the variable decides which folder is looked at but does
        // not change the value given back.
        EXPECT_EQ(values, (Values{.fontName = "User 9", .themeName = "Foo", .applicationPreferDarkTheme = c.darkInFile}));
    }
}

// No test here expects the font Theme 7: where this file counts, Resolve refuses, and where it
// does not, its text must leave no trace in the values.
constexpr char kThemeIni[] = "[Settings]\ngtk-font-name=Theme 7\n";

// A folder becomes the theme's by its CSS file, and its settings.ini matters only then. With CSS
// files in both gtk-3.22 and gtk-3.0, the first is taken; it has no settings.ini, so the one in
// gtk-3.0 is ignored and nothing is refused. The variant is part of the CSS name: "Bar:hc" looks
// for gtk-hc.css, and the dark flag for gtk-dark.css, then gtk.css if that is missing. The last
// two rows are refused with no theme file present, for the environment alone. An empty text stands
// for a CSS file that exists.
INSTANTIATE_TEST_SUITE_P(
    Themes, ThemeFolder,
    testing::Values(
        ThemeCase{"no such theme: Adwaita's resource", {}, {}},
        ThemeCase{"a theme folder without settings.ini", {{"/r/home/.themes/Foo/gtk-3.0/gtk.css", ""}}, {}},
        ThemeCase{"in ~/.themes",
                  {{"/r/home/.themes/Foo/gtk-3.0/gtk.css", ""}, {"/r/home/.themes/Foo/gtk-3.0/settings.ini", kThemeIni}},
                  {},
                  false,
                  true},
        ThemeCase{"in XDG_DATA_HOME",
                  {{"/r/home/.local/share/themes/Foo/gtk-3.24/gtk.css", ""},
                   {"/r/home/.local/share/themes/Foo/gtk-3.24/settings.ini", kThemeIni}},
                  {},
                  false,
                  true},
        ThemeCase{"in XDG_DATA_DIRS",
                  {{"/r/data/themes/Foo/gtk-3.20/gtk.css", ""}, {"/r/data/themes/Foo/gtk-3.20/settings.ini", kThemeIni}},
                  {},
                  false,
                  true},
        ThemeCase{"under GTK_DATA_PREFIX",
                  {{"/r/prefix/share/themes/Foo/gtk-3.0/gtk.css", ""},
                   {"/r/prefix/share/themes/Foo/gtk-3.0/settings.ini", kThemeIni}},
                  {{"GTK_DATA_PREFIX", "/r/prefix"}},
                  false,
                  true},
        ThemeCase{"the first folder with the CSS file is the theme's",
                  {{"/r/home/.themes/Foo/gtk-3.22/gtk.css", ""}, {"/r/home/.themes/Foo/gtk-3.0/gtk.css", ""},
                   {"/r/home/.themes/Foo/gtk-3.0/settings.ini", kThemeIni}},
                  {}},
        ThemeCase{"a settings.ini without the CSS file beside it",
                  {{"/r/home/.themes/Foo/gtk-3.0/settings.ini", kThemeIni}}, {}},
        ThemeCase{"a version folder that GTK does not try",
                  {{"/r/home/.themes/Foo/gtk-3.12/gtk.css", ""}, {"/r/home/.themes/Foo/gtk-3.12/settings.ini", kThemeIni}},
                  {}},
        ThemeCase{"the dark variant's file",
                  {{"/r/home/.themes/Foo/gtk-3.0/gtk-dark.css", ""}, {"/r/home/.themes/Foo/gtk-3.0/settings.ini", kThemeIni}},
                  {},
                  true,
                  true},
        ThemeCase{"no dark file: the theme without the variant",
                  {{"/r/home/.themes/Foo/gtk-3.0/gtk.css", ""}, {"/r/home/.themes/Foo/gtk-3.0/settings.ini", kThemeIni}},
                  {},
                  true,
                  true},
        ThemeCase{"GTK_THEME over the settings",
                  {{"/r/home/.themes/Bar/gtk-3.0/gtk.css", ""}, {"/r/home/.themes/Bar/gtk-3.0/settings.ini", kThemeIni}},
                  {{"GTK_THEME", "Bar"}},
                  false,
                  true},
        ThemeCase{"GTK_THEME's own variant, not the dark one",
                  {{"/r/home/.themes/Bar/gtk-3.0/gtk-dark.css", ""},
                   {"/r/home/.themes/Bar/gtk-3.0/gtk-hc.css", ""},
                   {"/r/home/.themes/Bar/gtk-3.0/settings.ini", kThemeIni}},
                  {{"GTK_THEME", "Bar:hc"}},
                  true,
                  true},
        ThemeCase{"GTK_THEME of a built-in theme and variant",
                  {{"/r/home/.themes/Foo/gtk-3.0/gtk.css", ""}, {"/r/home/.themes/Foo/gtk-3.0/settings.ini", kThemeIni},
                   {"/r/home/.themes/Adwaita/gtk-3.0/gtk-dark.css", ""},
                   {"/r/home/.themes/Adwaita/gtk-3.0/settings.ini", kThemeIni}},
                  {{"GTK_THEME", "Adwaita:dark"}}},
        ThemeCase{"an empty GTK_THEME is unset",
                  {{"/r/home/.themes/Foo/gtk-3.0/gtk.css", ""}, {"/r/home/.themes/Foo/gtk-3.0/settings.ini", kThemeIni}},
                  {{"GTK_THEME", ""}},
                  false,
                  true},
        ThemeCase{"a theme name that leaves the themes' folder", {}, {{"GTK_THEME", "../x"}}, false, true},
        ThemeCase{"resource overlays, which can replace GTK's themes", {}, {{"G_RESOURCE_OVERLAYS", "/org/gtk=/r/o"}},
                  false, true}));

// GTK's resources hold these themes and variants: a folder of the same name
// does not count, but for a variant that the resources lack.
TEST(BuiltInThemes, HideFoldersOfTheirName) {
    // The dark flag is asked for Adwaita and HighContrast alike, with opposite results: the
    // resources have a dark Adwaita but no dark HighContrast, so for the latter the search goes on
    // to the folders and finds the one with a settings.ini.
    const struct {
        const char* theme;
        bool dark;
        bool refused;
    } cases[] = {
        {"Adwaita", false, false},
        {"Adwaita", true, false},
        {"HighContrast", false, false},
        {"HighContrastInverse", false, false},
        {"HighContrast", true, true},
    };
    for (const auto& c : cases) {
        const std::string folder = "/r/home/.themes/" + std::string(c.theme) + "/gtk-3.0/";
        // The folder is complete in all the cases, with both CSS files and a settings.ini, so it
        // would be refused if it were looked at. A result with values therefore shows that the
        // built-in theme was found first.
        const Files files{{kUserFile, "[Settings]\ngtk-theme-name=" + std::string(c.theme) + "\n" +
                                          (c.dark ? "gtk-application-prefer-dark-theme=true\n" : "")},
                          {folder + "gtk.css", ""},
                          {folder + "gtk-dark.css", ""},
                          {folder + "settings.ini", kThemeIni}};
        const auto values = Resolve(MakeDesktop(files), {});
        // The theme and the flag are added to the message because the cases share one loop and a
        // failure would not tell them apart by its line.
        if (c.refused)
            EXPECT_EQ(values, std::nullopt) << c.theme << " dark " << c.dark;
        else
            EXPECT_EQ(values, (Values{.themeName = c.theme, .applicationPreferDarkTheme = c.dark}))
                << c.theme << " dark " << c.dark;
    }
}

// The XSETTINGS of a display and the values they must give on top of kEveryKey; nullopt stands for
// a refusal.
struct XSettingsCase {
    const char* label;
    x11::XSettings xsettings;
    std::optional<Values> values;  // over a user's file with every key
};

void PrintTo(const XSettingsCase& c, std::ostream* os) { *os << c.label; }

class DisplaySettings : public testing::TestWithParam<XSettingsCase> {};

// The values are off GTK's defaults, as a double-click time of 401 where the default is 400. A
// field that falls back to its default instead of keeping the file's value is thereby noticed.
constexpr char kEveryKey[] =
    "[Settings]\ngtk-font-name=File 1\ngtk-icon-theme-name=FileIcons\ngtk-fallback-icon-theme=FileFallback\n"
    "gtk-theme-name=FileTheme\ngtk-application-prefer-dark-theme=true\ngtk-cursor-blink-time=1001\n"
    "gtk-double-click-distance=11\ngtk-double-click-time=401\ngtk-dnd-drag-threshold=9\n"
    "gtk-long-press-time=501\ngtk-entry-password-hint-timeout=601\n";

// What kEveryKey gives with no XSETTINGS, which the row "none" checks. A key added to or changed
// in the text has to be changed here as well, or all rows built on it fail.
const Values kEveryKeyValues{.fontName = "File 1",
                             .iconThemeName = "FileIcons",
                             .fallbackIconTheme = "FileFallback",
                             .themeName = "FileTheme",
                             .applicationPreferDarkTheme = true,
                             .cursorBlinkTime = 1001,
                             .doubleClickDistance = 11,
                             .doubleClickTime = 401,
                             .dndDragThreshold = 9,
                             .longPressTime = 501,
                             .entryPasswordHintTimeout = 601};

// Gives the file's values with some fields changed, so a row names just what the display
// overrides. It works on a copy and leaves kEveryKeyValues as it is. The parameter is a plain
// function pointer, to which a lambda converts only if it captures nothing.
Values With(void (*change)(Values&)) {
    Values values = kEveryKeyValues;
    change(values);
    return values;
}

TEST_P(DisplaySettings, GoOverTheFiles) {
    const XSettingsCase& c = GetParam();
    // The file sets all the fields, so each one expected shows its source: the display's value
    // where that counts, the file's where the display is silent or its entry is not used.
    EXPECT_EQ(Resolve(MakeDesktop({{kUserFile, kEveryKey}}), c.xsettings), c.values);
}

// The same number fares differently by source: a blink time of 50 is dropped in a file but raised
// to 100 from the display. Types differ too: a number for a string property is written out in
// digits, while a string for a number is passed over. A colour refuses everything, but only under
// a name that maps to one of the eleven values; Gtk/ColorScheme does not, so the file's values
// stand.
INSTANTIATE_TEST_SUITE_P(
    XSettings, DisplaySettings,
    testing::Values(
        XSettingsCase{"none", {}, kEveryKeyValues},
        XSettingsCase{"a GNOME desktop's",
                      {{"Gtk/FontName", std::string("Cantarell 11")},
                       {"Net/ThemeName", std::string("Adwaita")},
                       {"Net/IconThemeName", std::string("Adwaita")},
                       {"Net/CursorBlinkTime", 1200},
                       {"Net/DoubleClickTime", 400},
                       {"Net/DoubleClickDistance", 5},
                       {"Net/DndDragThreshold", 8},
                       {"Gtk/CursorThemeName", std::string("Adwaita")},
                       {"Xft/DPI", 98304}},
                      With([](Values& v) {
                          // The cursor theme and Xft/DPI of this row change nothing. The dark
                          // flag, the fallback icons, the long press and the password hint have no
                          // entry in it and keep the file's values.
                          v.fontName = "Cantarell 11";
                          v.themeName = "Adwaita";
                          v.iconThemeName = "Adwaita";
                          v.cursorBlinkTime = 1200;
                          v.doubleClickTime = 400;
                          v.doubleClickDistance = 5;
                          v.dndDragThreshold = 8;
                      })},
        XSettingsCase{"numbers are clamped, not dropped",
                      {{"Net/CursorBlinkTime", 50}, {"Net/DndDragThreshold", -3}, {"Net/DoubleClickDistance", -1}},
                      With([](Values& v) {
                          // Each number is raised to the minimum of its property: 50 to 100, -3 to
                          // 1 and -1 to 0.
                          v.cursorBlinkTime = 100;
                          v.dndDragThreshold = 1;
                          v.doubleClickDistance = 0;
                      })},
        XSettingsCase{"a number for a string is its digits",
                      {{"Net/IconThemeName", 42}, {"Gtk/FontName", -7}},
                      With([](Values& v) {
                          // Signs are kept: -7 becomes the text "-7".
                          v.iconThemeName = "42";
                          v.fontName = "-7";
                      })},
        XSettingsCase{"a string for a number leaves the files' value", {{"Net/DoubleClickTime", std::string("300")}},
                      kEveryKeyValues},
        XSettingsCase{"empty strings", {{"Gtk/FontName", std::string()}}, With([](Values& v) { v.fontName = ""; })},
        XSettingsCase{"what GDK maps to no property of these",
                      {{"Gtk/LongPressTime", 1}, {"Net/FallbackIconTheme", std::string("x")}, {"Gtk/KeyThemeName", 3}},
                      kEveryKeyValues},
        XSettingsCase{"a colour for one of them is refused",
                      {{"Gtk/FontName", x11::XSettingColour{1, 2, 3, 4}}},
                      std::nullopt},
        XSettingsCase{"a colour for another is not theirs",
                      {{"Gtk/ColorScheme", x11::XSettingColour{1, 2, 3, 4}}},
                      kEveryKeyValues}));

// The theme that GTK loads is the one that the display names.
TEST(DisplaySettings, NameTheThemeWhoseSettingsFileCounts) {
    // The user's file names Foo, which has no folder here, while Bar has one with a settings.ini.
    // The file's theme alone would therefore not be refused.
    const Files files{{kUserFile, "[Settings]\ngtk-theme-name=Foo\n"},
                      {"/r/home/.themes/Bar/gtk-3.0/gtk.css", ""},
                      {"/r/home/.themes/Bar/gtk-3.0/settings.ini", kThemeIni}};
    EXPECT_EQ(Resolve(MakeDesktop(files), {{"Net/ThemeName", std::string("Bar")}}), std::nullopt);
    // Adwaita from the display replaces Foo, so Bar's folder is not looked at. The result equals
    // Values{} because Adwaita is also the default theme name.
    EXPECT_EQ(Resolve(MakeDesktop(files), {{"Net/ThemeName", std::string("Adwaita")}}), Values{});
}

TEST(SettingsFiles, ThatGlibCannotLoadAreSkippedAndUnknownOnesRefused) {
    // nullopt makes the user's file unloadable. The font of /etc must come through, which shows
    // that the reading goes on with the other files and does not end in a refusal.
    Desktop desktop = MakeDesktop({{kUserFile, std::nullopt}, {"/etc/gtk-3.0/settings.ini", "[Settings]\ngtk-font-name=Etc\n"}});
    EXPECT_EQ(Resolve(desktop, {}), Values{.fontName = "Etc"});
    // Replaces the reading alone; the exists function set by MakeDesktop stays. The user's file is
    // now of unknown state: what GTK would take from it cannot be told, so Resolve must refuse
    // where it skipped an unloadable one.
    desktop.read = [](const std::string& path) {
        return path == kUserFile ? SettingsFile{SettingsFile::State::kUnknown, {}} : SettingsFile{};
    };
    EXPECT_EQ(Resolve(desktop, {}), std::nullopt);
}

// FromDesktop on real files, under a folder of the test's own that HOME and
// the XDG variables point to.
class RealDesktop : public testing::Test {
protected:
    // Moves the process's environment to a fresh folder. The order matters: the old values are
    // saved and cleared first and the test's own set afterwards, as the clearing would otherwise
    // undo them.
    void SetUp() override {
        // mkdtemp writes the name it chose over the six X's, so it needs a writable string, and
        // root_ is taken from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "gtk_settings_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        const std::filesystem::path config = root_ / "config";
        // An ofstream creates no folders, so the one for settings.ini is made here. The file
        // itself is not: a test can put a text, a folder or a FIFO in its place.
        std::filesystem::create_directories(config / "gtk-3.0");
        userFile_ = config / "gtk-3.0" / "settings.ini";
        for (const std::string_view name : kEnvironmentVariables) {
            // A string_view need not end in a NUL, which getenv and unsetenv rely on, hence the
            // copy.
            const std::string variable(name);
            // The value is copied into saved_ before unsetenv, as the pointer from getenv may not
            // outlive a change of the environment. A variable that was not set gets no entry.
            if (const char* value = std::getenv(variable.c_str())) saved_.emplace(variable, value);
            unsetenv(variable.c_str());
        }
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root_ / "xdg").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root_ / "data").c_str(), 1);
    }

    void TearDown() override {
        // The whole list is cleared first, since a variable that was unset before the test has no
        // entry in saved_ and would otherwise keep the test's value. The next loop puts back the
        // rest.
        for (const std::string_view name : kEnvironmentVariables) unsetenv(std::string(name).c_str());
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
        std::filesystem::remove_all(root_);
    }

    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the caller goes on to FromDesktop. Writing again replaces the earlier text.
    void WriteUserFile(const std::string& text) const { std::ofstream(userFile_, std::ios::binary) << text; }

    std::filesystem::path root_;
    // Lies directly under config, without a .config folder, because XDG_CONFIG_HOME names that
    // folder itself.
    std::filesystem::path userFile_;
    std::map<std::string, std::string> saved_;
};

TEST_F(RealDesktop, ReadsTheUsersFile) {
    WriteUserFile("[Settings]\ngtk-font-name=Real File 11\n");
    const auto values = FromDesktop({});
    ASSERT_TRUE(values);
    EXPECT_EQ(values->fontName, "Real File 11");
}

TEST_F(RealDesktop, SkipsAFolderAndAFifoWithoutWaiting) {
    // A folder in the place of the file must be passed over: values come back, not a refusal, and
    // the font is the default one.
    std::filesystem::create_directory(userFile_);
    const auto besideFolder = FromDesktop({});
    ASSERT_TRUE(besideFolder);
    EXPECT_EQ(besideFolder->fontName, Values{}.fontName);

    // The folder has to go first, as mkfifo fails on a path that exists. Nothing ever opens the
    // FIFO for writing, so an open for reading that waits for a writer would hang the test here.
    std::filesystem::remove(userFile_);
    ASSERT_EQ(mkfifo(userFile_.c_str(), 0600), 0);
    const auto besideFifo = FromDesktop({});
    ASSERT_TRUE(besideFifo);
    EXPECT_EQ(besideFifo->fontName, Values{}.fontName);
}

TEST_F(RealDesktop, RefusesAFileLargerThanAMebibyte) {
    // 2 + 1021 + 1 = 1024 bytes. It is a comment line, so it adds size without adding a key.
    const std::string line = "# " + std::string(1021, 'x') + "\n";  // 1 KiB
    std::string text = "[Settings]\ngtk-font-name=Large 1\n";
    while (text.size() + line.size() <= (1u << 20)) text += line;
    // The two lines at the start take 33 bytes and 1023 comment lines fit after them, which makes
    // 1047585. The remaining 991 bytes are filled with '#', a last comment without a newline, to
    // reach 1048576 exactly.
    text.append((1u << 20) - text.size(), '#');
    WriteUserFile(text);
    ASSERT_TRUE(FromDesktop({})) << "a mebibyte is read";
    // One byte more is over the limit. The result is a refusal and not the defaults: a file too
    // large to read is not treated like one that is missing.
    WriteUserFile(text + "#");
    EXPECT_EQ(FromDesktop({}), std::nullopt);
}

TEST_F(RealDesktop, ReadsGtkTheme) {
    // A theme in ~/.themes of the test's HOME, with an empty gtk.css to make it a theme and a
    // settings.ini to have it refused.
    const std::filesystem::path theme = root_ / "home" / ".themes" / "Own" / "gtk-3.0";
    std::filesystem::create_directories(theme);
    std::ofstream(theme / "gtk.css") << "";
    std::ofstream(theme / "settings.ini") << "[Settings]\ngtk-font-name=Theme 7\n";
    // The theme is on disk but nothing names it yet, so its settings.ini does not count. This ties
    // the refusal below to GTK_THEME alone.
    ASSERT_TRUE(FromDesktop({}));
    // Takes effect on the next call, as FromDesktop reads the environment anew each time.
    setenv("GTK_THEME", "Own", 1);
    EXPECT_EQ(FromDesktop({}), std::nullopt);
}

}  // namespace
}  // namespace gtk_settings
