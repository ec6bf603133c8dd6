#pragma once
// Another app or a system alert covered the settled screen.

#include <exception>
#include <optional>
#include <string>

namespace veltrix {

class AnotherAppInFront : public std::exception {
public:
    explicit AnotherAppInFront(std::optional<std::string> name = std::nullopt);

    const std::optional<std::string>& name() const { return name_; }
    // The name worth showing: trimmed, none when empty or the system's own ("SpringBoard").
    static std::optional<std::string> appInFront(const std::optional<std::string>& name);

    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    bool operator==(const AnotherAppInFront& other) const { return name_ == other.name_; }

private:
    std::optional<std::string> name_;
    std::string description_;
};

}  // namespace veltrix
