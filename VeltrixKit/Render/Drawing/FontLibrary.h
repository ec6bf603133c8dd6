#pragma once
// The fonts of captions: "system" and "system-bold" are Inter; any other name
// is a PostScript name, of an installed font or of a file the template lists.

#include <QFont>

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

    const std::set<std::filesystem::path>& registered() const { return registered_; }

private:
    std::set<std::filesystem::path> registered_;
};

}  // namespace veltrix
