#include "VeltrixKit/Render/Drawing/FontLibrary.h"

#include "VeltrixKit/Core/ReadableFile.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QString>

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

constexpr const char* interFolder = "/usr/share/fonts/opentype/inter/";
constexpr const char* notoFolder = "/usr/share/fonts/truetype/noto/";
constexpr const char* notoCJKFolder = "/usr/share/fonts/opentype/noto/";

// The scripts of the store's locales that Inter lacks, each a Noto family of
// Debian's fonts-noto-core, by the word in its family and file names.
constexpr const char* notoScripts[] = {"Arabic",  "Hebrew",    "Devanagari", "Bengali", "Gujarati", "Gurmukhi",
                                       "Kannada", "Malayalam", "Oriya",      "Tamil",   "Telugu",   "Thai"};

struct Face {
    QString family;
    QString style;
};

// Qt takes a file twice, so one process-wide table stands for "already
// registered"; fonts stay registered for the life of the process.
struct Registry {
    std::mutex mutex;
    std::map<fs::path, int> files;             // file → Qt's id, -1 when Qt refused it
    std::map<std::string, Face> byPostScript;  // faces of registered files
};

Registry& registry() {
    static Registry r;
    return r;
}

std::optional<QString> fcString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

// Registers a file with Qt (once per process) and notes its faces by
// PostScript name, read from the file's own name table.
int addFile(Registry& r, const fs::path& file) {
    if (auto it = r.files.find(file); it != r.files.end()) return it->second;
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
    r.files.emplace(file, id);
    if (id < 0) return id;
    int count = 0;
    for (int index = 0; index < std::max(count, 1); ++index) {
        FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()),
                                             static_cast<unsigned>(index), nullptr, &count);
        if (!pattern) break;
        auto postScript = fcString(pattern, FC_POSTSCRIPT_NAME);
        auto family = fcString(pattern, FC_FAMILY);
        auto style = fcString(pattern, FC_STYLE);
        if (postScript && family) r.byPostScript.emplace(postScript->toStdString(), Face{*family, style.value_or("")});
        FcPatternDestroy(pattern);
    }
    return id;
}

// An installed font's file, found by its exact PostScript name.
std::optional<fs::path> installedFile(const std::string& postScript) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScript.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::optional<fs::path> out;
    if (set) {
        for (int i = 0; i < set->nfont && !out; ++i) {
            auto name = fcString(set->fonts[i], FC_POSTSCRIPT_NAME);
            auto file = fcString(set->fonts[i], FC_FILE);
            if (name && file && name->toStdString() == postScript) out = fs::path(file->toStdString());
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return out;
}

std::optional<Face> face(const std::string& postScript) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (postScript == "system" || postScript == "system-bold") {
        const bool bold = postScript == "system-bold";
        addFile(r, fs::path(interFolder) / (bold ? "Inter-Bold.otf" : "Inter-Regular.otf"));
        return Face{QStringLiteral("Inter"), bold ? QStringLiteral("Bold") : QStringLiteral("Regular")};
    }
    if (auto it = r.byPostScript.find(postScript); it != r.byPostScript.end()) return it->second;
    if (auto file = installedFile(postScript)) {
        addFile(r, *file);
        if (auto it = r.byPostScript.find(postScript); it != r.byPostScript.end()) return it->second;
    }
    return std::nullopt;
}

// Registers the fallback families' files once, whichever are installed; a
// character none of them has fails its caption with a sentence.
void registerFallbacks() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    static bool registered = false;
    if (registered) return;
    registered = true;
    std::vector<fs::path> files;
    for (const char* weight : {"Regular", "Bold"}) {
        files.push_back(fs::path(notoFolder) / ("NotoSans-" + std::string(weight) + ".ttf"));
        for (const char* script : notoScripts)
            files.push_back(fs::path(notoFolder) / ("NotoSans" + std::string(script) + "-" + weight + ".ttf"));
        files.push_back(fs::path(notoCJKFolder) / ("NotoSansCJK-" + std::string(weight) + ".ttc"));
    }
    files.push_back(fs::path(notoFolder) / "NotoColorEmoji.ttf");
    for (const fs::path& file : files) {
        std::error_code error;
        if (fs::is_regular_file(file, error)) addFile(r, file);
    }
}

}  // namespace

QStringList FontLibrary::fallbackFamilies() {
    QStringList out{"Noto Sans"};
    for (const char* script : notoScripts) out << QStringLiteral("Noto Sans ") + script;
    // Before the Chinese, Japanese and Korean faces, which draw some emoji's characters in black.
    out << "Noto Color Emoji";
    for (const char* region : {"SC", "TC", "HK", "JP", "KR"}) out << QStringLiteral("Noto Sans CJK ") + region;
    return out;
}

QString FontLibrary::cjkFamily(const std::string& locale) {
    const QStringList tags = QString::fromStdString(locale).toLower().split(QRegularExpression("[-_]"));
    const auto has = [&](const char* tag) { return tags.contains(QLatin1String(tag)); };
    QString region = "SC";
    if (tags.front() == "ja") region = "JP";
    if (tags.front() == "ko") region = "KR";
    if (tags.front() == "zh" && !has("hans")) {
        if (has("hant") || has("tw")) region = "TC";
        if (has("hk") || has("mo")) region = "HK";
    }
    return "Noto Sans CJK " + region;
}

QFont FontLibrary::withFallbacks(QFont font, const QString& first) {
    registerFallbacks();
    // The fallbacks are matched by weight as well as style name.
    font.setWeight(static_cast<QFont::Weight>(QFontInfo(font).weight()));
    QStringList families{first.isEmpty() ? font.family() : first};
    families << fallbackFamilies();
    font.setFamilies(families);
    return font;
}

void FontLibrary::registerFiles(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        if (registered_.contains(file)) continue;
        std::error_code error;
        if (!fs::exists(file, error)) throw VeltrixError::renderFailed("font file " + file.string() + " doesn't exist");
        // Qt and fontconfig open the file by its name and would wait on a FIFO for ever.
        if (const ReadableFile opened(file, ReadableFile::Links::follow); !opened.isOpen())
            throw VeltrixError::renderFailed("font file " + file.string() +
                                             " can't be read: " + ReadableFile::reason(opened.error()));
        Registry& r = registry();
        {
            std::lock_guard lock(r.mutex);
            if (addFile(r, file) < 0) {
                throw VeltrixError::renderFailed("couldn't register font file " + file.filename().string());
            }
        }
        registered_.insert(file);
    }
}

QFont FontLibrary::font(const std::string& name, double size) {
    const std::optional<Face> f = face(name);
    if (!f) throw VeltrixError::fontNotFound(name);
    QFont font(f->family);
    font.setStyleName(f->style);
    font.setPointSizeF(size);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    const QFontInfo info(font);
    if (info.family() != f->family) throw VeltrixError::fontNotFound(name);
    return font;
}

}  // namespace veltrix
