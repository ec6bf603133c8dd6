#pragma once
// The fonts of captions: "system" and "system-bold" are Inter; any other name
// is a PostScript name, of an installed font or of a file the template lists.
// What a caption's font lacks is drawn by Noto (the store's other scripts,
// emoji, and Chinese, Japanese and Korean in the locale's own forms), named
// in a fixed order so the same caption is drawn alike on every machine.

#include <QFont>
#include <QStringList>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace veltrix {

class FontLibrary {
public:
    // Registers each file once per library; a file another library already
    // registered counts as registered. Throws VeltrixError::renderFailed.
    void registerFiles(const std::vector<std::filesystem::path>& files);
    // The font of that name at a size in picture pixels (72 dpi), unhinted.
    // Throws VeltrixError::fontNotFound; a family name never matches.
    static QFont font(const std::string& name, double size);
    // The font with the fallback families after its own (or after `first`);
    // registers their files the first time.
    static QFont withFallbacks(QFont font, const QString& first = {});
    // The fallback families, in the order they are tried.
    static QStringList fallbackFamilies();
    // The Chinese, Japanese or Korean face of the locale's language: one Han
    // character has different forms in each.
    static QString cjkFamily(const std::string& locale);

    const std::set<std::filesystem::path>& registered() const { return registered_; }

private:
    std::set<std::filesystem::path> registered_;
};

}  // namespace veltrix
