#pragma once
// A small owner of a parsed property list (XML or binary), for the few keys
// the simulator layer reads.

#include <plist/plist.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

class Plist {
public:
    // Nothing when the file cannot be read or is not a property list.
    static std::optional<Plist> read(const std::filesystem::path& file);
    // The same for bytes already in memory (a tool's output).
    static std::optional<Plist> parse(std::string_view bytes);

    Plist(Plist&& other) noexcept : root_(other.root_) { other.root_ = nullptr; }
    Plist& operator=(Plist&&) = delete;
    Plist(const Plist&) = delete;
    ~Plist();

    plist_t root() const { return root_; }
    bool isDictionary() const;

    // Typed reads of one node; nothing when the node is missing or of another kind.
    static plist_t item(plist_t dictionary, const char* key);
    static std::optional<std::string> text(plist_t node);
    static std::optional<long long> integer(plist_t node);

private:
    explicit Plist(plist_t root) : root_(root) {}
    plist_t root_;
};

}  // namespace veltrix
