#pragma once
// User defaults shared by the command line and the application: one JSON file
// per domain in the user's config folder. Values keep their JSON types, so a
// text "true" never reads as a Boolean. Writes go through a lock and a
// temporary file, so two processes never lose each other's keys and a crash
// never leaves half a file.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrix {

using DefaultsList = std::vector<std::string>;
using DefaultsMap = std::map<std::string, std::string>;
// Lists and maps hold text only.
using DefaultsValue = std::variant<bool, double, std::string, DefaultsList, DefaultsMap>;

class DefaultsStore {
public:
    // The domain's file in the user's config folder.
    explicit DefaultsStore(std::string domain);
    DefaultsStore(std::string domain, std::filesystem::path folder);

    // False for a domain name that cannot be a file name of its own ("",
    // "a/b", ".hidden"); such a domain reads as empty and refuses writes.
    bool isOpen() const;
    std::filesystem::path file() const { return file_; }

    // Nothing for a missing key, an unreadable or malformed file, or a value
    // of another JSON type (null, a list or object holding anything but text).
    std::optional<DefaultsValue> value(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<DefaultsList> list(std::string_view key) const;
    std::optional<DefaultsMap> map(std::string_view key) const;

    // False when nothing was written: the domain is not open, the folder or
    // file cannot be written, or the file holds something other than a JSON
    // object (it is left as it is rather than replaced).
    bool set(const std::string& key, const DefaultsValue& value);
    bool remove(const std::string& key);
    // Stores the value, or removes the key for none; answers why nothing was
    // written (the end of a sentence, naming the file), or none once it was.
    std::optional<std::string> change(const std::string& key, const std::optional<DefaultsValue>& value);

    // $XDG_CONFIG_HOME, else ~/.config.
    static std::filesystem::path userFolder();

private:
    std::string domain_;
    std::filesystem::path file_;
};

}  // namespace veltrix
