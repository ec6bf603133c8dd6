#include "VeltrixKit/Core/FileErrorText.h"

#include "VeltrixKit/Core/Text.h"

#include <cerrno>
#include <string_view>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// The operation the library names in its text, "cannot create directories: ..." and the like.
std::string operationOf(const fs::filesystem_error& error) {
    std::string_view text = error.what();
    constexpr std::string_view prefix = "filesystem error: ";
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    const std::size_t colon = text.find(':');
    std::string_view operation = text.substr(0, colon);
    if (operation.starts_with("cannot ")) operation.remove_prefix(7);
    return std::string(operation);
}

// The first item on the way to `path` that is there but is no folder.
fs::path fileInTheWay(const fs::path& path) {
    std::error_code ec;
    for (fs::path item = path; !item.empty() && item != item.root_path(); item = item.parent_path()) {
        const fs::file_status status = fs::status(item, ec);
        if (fs::exists(status)) return fs::is_directory(status) ? fs::path() : item;
        if (item == item.parent_path()) break;
    }
    return {};
}

}  // namespace

std::string fileErrorSentence(const fs::filesystem_error& error) {
    const std::string operation = operationOf(error);
    const fs::path& first = error.path1();
    const fs::path& second = error.path2();
    const int code = error.code().value();
    std::string what;
    std::string why = text::firstLetterLowered(error.code().message());
    if (operation.starts_with("create director") || operation == "create dir") {
        what = "make the folder " + first.string();
        if (code == ENOTDIR || code == EEXIST) {
            if (const fs::path file = fileInTheWay(first); !file.empty())
                why = file == first ? "a file has that name" : file.string() + " is a file, not a folder";
        }
    } else if (operation == "rename" || operation == "copy" || operation == "copy file" ||
               operation == "create hard link") {
        what = (operation == "rename" ? "move " : "copy ") + first.string() +
               (second.empty() ? "" : " to " + second.string());
        if (!second.empty() && (code == ENOTEMPTY || code == EEXIST)) why = second.string() + " is already there";
    } else if (operation.starts_with("remove")) {
        what = "delete " + first.string();
    } else {
        what = operation + (first.empty() ? "" : " " + first.string());
    }
    return "Couldn't " + what + ": " + why + ".";
}

std::string writeErrorSentence(const fs::path& file, int code) {
    return "Couldn't write " + file.string() + ": " +
           text::firstLetterLowered(std::generic_category().message(code != 0 ? code : EIO)) + ".";
}

}  // namespace veltrix
