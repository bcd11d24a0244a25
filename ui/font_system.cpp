#include "font_system.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QObject>
#include <QRawFont>
#include <QStringList>
#include <QWidget>

#include "fonts.h"

namespace ui {
namespace {

// The widget classes whose desktop fonts the windows draw with: the verdict
// box and its button, the controls without a font of their own, the number
// box's context menu.
constexpr const char* kDrawnClasses[] = {"QMessageBox", "QPushButton", "QLabel",
                                         "QLineEdit",   "QGroupBox",   "QMenu"};

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct StrListDeleter {
    void operator()(FcStrList* list) const { FcStrListDone(list); }
};

// A family name as fontconfig compares it: without case or blanks. Into a
// buffer of the caller's, for it is made for every family of every font.
const std::string& FamilyKey(const FcChar8* name, std::string& key) {
    key.clear();
    for (const FcChar8* c = name; *c; ++c) {
        if (*c != ' ') key += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    return key;
}

std::string FamilyKey(const QByteArray& name) {
    std::string key;
    return FamilyKey(reinterpret_cast<const FcChar8*>(name.constData()), key);
}

// fontconfig's comparison's hash of a family name, made without a copy.
std::uint64_t FoldedHash(const FcChar8* name) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const FcChar8* c = name; *c; ++c) {
        if (*c == ' ') continue;
        hash = (hash ^ static_cast<std::uint8_t>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c)) * 1099511628211u;
    }
    return hash;
}

// Families by their keys. A font has several family names, each in several
// languages, and few of them are any that the windows ask for: a name is
// told apart by its hash before a key is made of it.
class Families {
public:
    void insert(std::string key) {
        const std::uint64_t hash = FoldedHash(reinterpret_cast<const FcChar8*>(key.c_str()));
        if (std::find(hashes_.begin(), hashes_.end(), hash) == hashes_.end()) hashes_.push_back(hash);
        keys_.insert(std::move(key));
    }
    // Whether the family `name` is among them; its key into `key` if so.
    bool holds(const FcChar8* name, std::string& key) const {
        const std::uint64_t hash = FoldedHash(name);
        return std::find(hashes_.begin(), hashes_.end(), hash) != hashes_.end() && keys_.count(FamilyKey(name, key)) != 0;
    }

private:
    std::unordered_set<std::string> keys_;
    std::vector<std::uint64_t> hashes_;
};

// A font that the windows ask for: its families, the first installed one
// of which draws, and the style hint that it gives.
struct Request {
    std::vector<QByteArray> families;
    QFont::StyleHint hint;
};

std::vector<Request> Requests() {
    std::vector<Request> requests;
    for (const Fallback& fallback : LayoutFamilies()) {
        Request& request = requests.emplace_back(Request{{}, fallback.hint});
        request.families.emplace_back(fallback.family.data(), qsizetype(fallback.family.size()));
        for (const std::string_view substitute : fallback.substitutes) {
            request.families.emplace_back(substitute.data(), qsizetype(substitute.size()));
        }
    }
    std::vector<QFont> desktop{QApplication::font()};
    for (const char* widgetClass : kDrawnClasses) desktop.push_back(QApplication::font(widgetClass));
    for (const QFont& font : desktop) {
        const QFont::StyleHint hint = font.styleHint() == QFont::AnyStyle && font.fixedPitch() ? QFont::TypeWriter
                                                                                               : font.styleHint();
        Request request{{}, hint};
        for (const QString& family : font.families()) request.families.push_back(family.toUtf8());
        if (request.families.empty()) continue;  // Qt's default family, which is among them
        // Most desktops name one font for all.
        const auto same = [&](const Request& known) { return known.families == request.families && known.hint == hint; };
        if (std::none_of(requests.begin(), requests.end(), same)) requests.push_back(std::move(request));
    }
    return requests;
}

// fontconfig's generic family for a style hint, as Qt's fontconfig
// database adds it.
const char* GenericFamily(QFont::StyleHint hint) {
    switch (hint) {
    case QFont::SansSerif: return "sans-serif";
    case QFont::Serif: return "serif";
    case QFont::TypeWriter:
    case QFont::Monospace: return "monospace";
    case QFont::Cursive: return "cursive";
    case QFont::Fantasy: return "fantasy";
    default: return nullptr;
    }
}

// The language that Qt's fontconfig database asks fallbacks in.
QByteArray DefaultLanguage() {
    Pattern dummy(FcPatternCreate());
    FcDefaultSubstitute(dummy.get());
    FcChar8* language = nullptr;
    if (FcPatternGetString(dummy.get(), FC_LANG, 0, &language) != FcResultMatch) return {};
    return QByteArray(reinterpret_cast<const char*>(language));
}

// The pattern that Qt's fontconfig database sorts the installed fonts by
// to find what stands in for a family that is not installed, after the rules.
Pattern InPlaceOf(FcConfig* rules, const Request& request, const QByteArray& language) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.families.front().constData()));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    if (!language.isEmpty()) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language.constData()));
    if (const char* generic = GenericFamily(request.hint)) {
        FcValue value;
        value.type = FcTypeString;
        value.u.s = reinterpret_cast<const FcChar8*>(generic);
        FcPatternAddWeak(pattern.get(), FC_FAMILY, value, FcTrue);
    }
    FcConfigSubstitute(rules, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

void AppendEscaped(QByteArray& xml, const FcChar8* text) {
    for (const FcChar8* c = text; *c; ++c) {
        switch (*c) {
        case '&': xml += "&amp;"; break;
        case '<': xml += "&lt;"; break;
        case '>': xml += "&gt;"; break;
        default: xml += char(*c);
        }
    }
}

void AppendElements(QByteArray& xml, const char* element, FcStrList* list) {
    const std::unique_ptr<FcStrList, StrListDeleter> owned(list);
    while (const FcChar8* item = FcStrListNext(list)) {
        xml += '<';
        xml += element;
        xml += '>';
        AppendEscaped(xml, item);
        xml += "</";
        xml += element;
        xml += '>';
    }
}

// The system's and the user's configuration, as fontconfig 2.14's
// FcInitLoadConfig loads it for Qt, less the templates: fontconfig then also
// reads every file of conf.avail, the rules that the system has not turned
// on, but keeps only their descriptions, for fc-conflist. Where the
// configuration names no cache folder, fontconfig's own load adds them, and
// warns.
Config SystemRules() {
    Config rules(FcConfigCreate());
    if (rules && FcConfigParseAndLoad(rules.get(), nullptr, FcTrue)) {
        const std::unique_ptr<FcStrList, StrListDeleter> caches(FcConfigGetCacheDirs(rules.get()));
        if (caches && FcStrListNext(caches.get())) return rules;
    }
    return Config(FcInitLoadConfig());
}

Config SystemRulesAndFonts() {
    Config rules = SystemRules();
    if (rules && !FcConfigBuildFonts(rules.get())) return nullptr;
    return rules;
}

// A configuration of the same folders and caches with no rules at all: each
// font as its cache holds it, read once to choose among them.
Config EveryCachedFont(FcConfig* rules) {
    QByteArray xml = "<fontconfig>";
    AppendElements(xml, "dir", FcConfigGetFontDirs(rules));
    AppendElements(xml, "cachedir", FcConfigGetCacheDirs(rules));
    xml += "</fontconfig>";
    Config every(FcConfigCreate());
    if (!every || !FcConfigParseAndLoadFromMemory(every.get(), reinterpret_cast<const FcChar8*>(xml.constData()), FcFalse) ||
        !FcConfigBuildFonts(every.get())) {
        return nullptr;
    }
    return every;
}

template <typename Visit>
void ForEachFamily(FcPattern* font, Visit visit) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) visit(family);
}

// How well a font supports a language, as fontconfig ranks it: 0 for the
// language itself, 1 for it in another country, 2 for none of it.
int LanguageRank(FcPattern* font, const QByteArray& language) {
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) return FcLangDifferentLang;
    return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language.constData()));
}

// The installed families among keys, each with the best rank of its faces
// in the language; and the best rank of every font, where it matters: where
// no family among keys has the language itself.
struct Installed {
    std::unordered_map<std::string, int> families;
    int best = FcLangDifferentLang;
};

Installed InstalledOf(FcFontSet* fonts, const Families& keys, const QByteArray& language) {
    Installed installed;
    std::string key;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        ForEachFamily(font, [&](const FcChar8* family) {
            if (!keys.holds(family, key)) return;
            const int rank = language.isEmpty() ? 0 : LanguageRank(font, language);
            const auto [found, added] = installed.families.try_emplace(key, rank);
            if (!added) found->second = std::min(found->second, rank);
            installed.best = std::min(installed.best, rank);
        });
    }
    for (int i = 0; installed.best != FcLangEqual && i < fonts->nfont; ++i) {
        installed.best = std::min(installed.best, LanguageRank(fonts->fonts[i], language));
    }
    return installed;
}

// The families of a pattern, after the rules, that fontconfig may choose
// for it: it ranks the fonts by the families that bind strongly, then by
// language, then by those that bind weakly, each in the pattern's order. So
// it chooses an installed strong one, or else the first installed one as
// good in the language as any font, or one before it. False where no family
// of the pattern is as good in the language as some other font, which
// fontconfig would then choose, or where the rules changed the language.
bool AddChoices(FcPattern* pattern, const QByteArray& language, const Installed& installed, Families& into) {
    FcChar8* asked = nullptr;
    if (!language.isEmpty() && (FcPatternGetString(pattern, FC_LANG, 0, &asked) != FcResultMatch ||
                                language != reinterpret_cast<const char*>(asked) ||
                                FcPatternGetString(pattern, FC_LANG, 1, &asked) == FcResultMatch)) {
        return false;
    }
    FcValue value;
    FcValueBinding binding;
    bool found = false;
    std::string key;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type != FcTypeString) continue;
        const auto family = installed.families.find(FamilyKey(value.u.s, key));
        if (family == installed.families.end()) continue;
        if (!found || binding == FcValueBindingStrong) into.insert(key);
        found = found || family->second == installed.best;
    }
    return found;
}

// The font files that hold a face of one of the families.
std::vector<QByteArray> FilesOf(FcFontSet* fonts, const Families& families) {
    std::vector<QByteArray> files;
    std::string key;
    for (int i = 0; i < fonts->nfont; ++i) {
        bool wanted = false;
        ForEachFamily(fonts->fonts[i], [&](const FcChar8* family) {
            wanted = wanted || families.holds(family, key);
        });
        FcChar8* file = nullptr;
        if (wanted && FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            files.emplace_back(reinterpret_cast<const char*>(file));
        }
    }
    return files;
}

// The names in a folder: of the files chosen, and of every other file and
// folder in it that fontconfig knows.
struct Folder {
    std::set<std::string, std::less<>> chosen;
    std::set<std::string, std::less<>> others;
};

// A path's folder and name.
std::pair<std::string_view, std::string_view> Split(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Globs that take every chosen name of a folder and no other, few of them,
// for fontconfig tries each glob on each file of the folder: a common
// beginning with "*" where no other name has it.
void AddGlobs(const std::string& folder, std::vector<std::string> chosen, const std::set<std::string, std::less<>>& others,
              std::vector<std::string>& globs) {
    const std::string first = chosen.front(), last = chosen.back();  // the names are sorted
    size_t common = 0;
    while (common < first.size() && common < last.size() && first[common] == last[common]) ++common;
    const std::string beginning = first.substr(0, common);
    const auto other = others.lower_bound(beginning);
    if (other == others.end() || other->compare(0, beginning.size(), beginning) != 0) {
        globs.push_back(folder + '/' + (chosen.size() == 1 ? first : beginning + '*'));
        return;
    }
    if (chosen.size() == 1) {
        globs.push_back(folder + '/' + first);
        return;
    }
    // Apart by the character after the common beginning.
    auto begin = chosen.begin();
    while (begin != chosen.end()) {
        const auto end = std::find_if(begin, chosen.end(), [&](const std::string& name) {
            return name.size() <= common || begin->size() <= common || name[common] != (*begin)[common];
        });
        const auto stop = end == begin ? begin + 1 : end;
        AddGlobs(folder, std::vector<std::string>(begin, stop), others, globs);
        begin = stop;
    }
}

// fontconfig's selection of the chosen files and no other: the folders that
// lead to them are taken too, for fontconfig tries each folder that it finds
// by the same rule as a file. The system's and the user's own choices by
// pattern (no bitmap fonts, say) still apply.
QByteArray OnlyThese(const std::vector<QByteArray>& files, FcFontSet* fonts, FcConfig* every) {
    std::map<std::string, Folder, std::less<>> folders;
    std::set<std::string> leading;
    for (const QByteArray& file : files) {
        const auto [folder, name] = Split(std::string_view(file.constData(), size_t(file.size())));
        folders[std::string(folder)].chosen.emplace(name);
        for (std::string_view path = folder; !path.empty() && leading.emplace(path).second; path = Split(path).first) {}
    }
    // Every other name in those folders.
    const auto other = [&](std::string_view path) {
        const auto [folder, name] = Split(path);
        if (const auto found = folders.find(folder); found != folders.end() && !found->second.chosen.count(name)) {
            found->second.others.emplace(name);
        }
    };
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            other(reinterpret_cast<const char*>(file));
        }
    }
    const std::unique_ptr<FcStrList, StrListDeleter> known(FcConfigGetFontDirs(every));
    while (const FcChar8* path = FcStrListNext(known.get())) other(reinterpret_cast<const char*>(path));
    std::vector<std::string> globs(leading.begin(), leading.end());
    for (const auto& [folder, names] : folders) {
        AddGlobs(folder, std::vector<std::string>(names.chosen.begin(), names.chosen.end()), names.others, globs);
    }
    QByteArray xml = "<fontconfig><selectfont><rejectfont><glob>*</glob></rejectfont><acceptfont>";
    for (const std::string& glob : globs) {
        xml += "<glob>";
        AppendEscaped(xml, reinterpret_cast<const FcChar8*>(glob.c_str()));
        xml += "</glob>";
    }
    xml += "</acceptfont></selectfont></fontconfig>";
    return xml;
}

// What fontconfig chooses among the chosen fonts in place of a family that
// is not installed is as good in the language as any installed font: then
// it chooses the same among every font (see AddChoices).
bool ChoosesTheSame(FcConfig* chosen, FcPattern* pattern, const QByteArray& language, int best) {
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(chosen, pattern, &result));
    return match && (language.isEmpty() || LanguageRank(match.get(), language) == best);
}

// A font file that Qt already knows: Qt 6.4 has no call that reads the list
// of fonts again, but removing an application font does, the next time a
// font is asked for.
QString& KnownFile() {
    static QString file;
    return file;
}

void LoadEveryFont();

// Watches the number boxes' text: the first character that their own font
// cannot draw gives Qt every installed font before the text is drawn.
class FallbackWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box) return false;
        if (event->type() == QEvent::Polish) {
            // Typed, pasted, dropped or set: every change of the text.
            connect(box, &QLineEdit::textChanged, this, [box](const QString& text) {
                if (!DrawsAlone(box->font(), text)) LoadEveryFont();
            });
            if (!DrawsAlone(box->font(), box->text())) LoadEveryFont();
        } else if (event->type() == QEvent::InputMethod) {
            // The text being composed, which the box draws but does not hold.
            const auto* input = static_cast<const QInputMethodEvent*>(event);
            if (!DrawsAlone(box->font(), input->preeditString() + input->commitString())) LoadEveryFont();
        }
        return false;
    }
};

FallbackWatch*& Watch() {
    static FallbackWatch* watch = nullptr;
    return watch;
}

void LoadEveryFont() {
    FallbackWatch* watch = std::exchange(Watch(), nullptr);
    if (!watch) return;
    watch->deleteLater();
    const Config every = SystemRulesAndFonts();
    if (!every || !FcConfigSetCurrent(every.get())) return;
    QFontDatabase::removeApplicationFont(QFontDatabase::addApplicationFont(KnownFile()));
    // The boxes lay out their text again with the fonts that Qt knows now.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<QLineEdit*>(widget)) {
            QEvent fontChange(QEvent::FontChange);
            QApplication::sendEvent(widget, &fontChange);
        }
    }
}

}  // namespace

bool DrawsAlone(const QFont& font, const QString& text) {
    if (text.isEmpty()) return true;
    const QRawFont own = QRawFont::fromFont(font);
    for (const char32_t character : text.toUcs4()) {
        // Another script is shaped with a font chosen for it.
        switch (QChar::script(character)) {
        case QChar::Script_Common:
        case QChar::Script_Inherited:
        case QChar::Script_Latin: break;
        default: return false;
        }
        if (!own.supportsCharacter(character)) return false;
    }
    return true;
}

void LoadFonts() {
    // Before it reads any font.
    Config rules = SystemRules();
    if (!rules) return;
    const Config every = EveryCachedFont(rules.get());
    FcFontSet* fonts = every ? FcConfigGetFonts(every.get(), FcSetSystem) : nullptr;

    // Each font asked for draws with its first installed family; in place
    // of one with none installed, fontconfig chooses among the families
    // that its rules name.
    const std::vector<Request> requests = Requests();
    const QByteArray language = DefaultLanguage();
    bool choosable = fonts != nullptr;
    Families wanted;
    std::vector<Pattern> standIns;
    int best = FcLangDifferentLang;
    if (choosable) {
        Families named;
        for (const Request& request : requests) {
            for (const QByteArray& family : request.families) named.insert(FamilyKey(family));
        }
        const Installed installed = InstalledOf(fonts, named, QByteArray());
        for (const Request& request : requests) {
            // The windows ask for no family after the first installed one.
            bool any = false;
            for (auto family = request.families.begin(); !any && family != request.families.end(); ++family) {
                if (std::string key = FamilyKey(*family); installed.families.count(key)) {
                    wanted.insert(std::move(key));
                    any = true;
                }
            }
            if (!any) standIns.push_back(InPlaceOf(rules.get(), request, language));
        }
    }
    if (choosable && !standIns.empty()) {
        Families named;
        std::string key;
        for (const Pattern& pattern : standIns) {
            ForEachFamily(pattern.get(), [&](const FcChar8* family) { named.insert(FamilyKey(family, key)); });
        }
        const Installed standing = InstalledOf(fonts, named, language);
        best = standing.best;
        for (const Pattern& pattern : standIns) choosable = AddChoices(pattern.get(), language, standing, wanted) && choosable;
    }
    const std::vector<QByteArray> files = choosable ? FilesOf(fonts, wanted) : std::vector<QByteArray>();
    if (!files.empty()) {
        const QByteArray selection = OnlyThese(files, fonts, every.get());
        choosable = FcConfigParseAndLoadFromMemory(rules.get(), reinterpret_cast<const FcChar8*>(selection.constData()),
                                                   FcFalse) &&
                    FcConfigBuildFonts(rules.get());
        for (const Pattern& pattern : standIns) {
            choosable = choosable && ChoosesTheSame(rules.get(), pattern.get(), language, best);
        }
        if (!choosable) rules = SystemRulesAndFonts();
    }
    // Without a choice, every font, as Qt would load them.
    if (!rules || !FcConfigSetCurrent(rules.get()) || files.empty() || !choosable) return;
    KnownFile() = QString::fromLocal8Bit(files.front());
    Watch() = new FallbackWatch(qApp);
    qApp->installEventFilter(Watch());
}

}  // namespace ui
