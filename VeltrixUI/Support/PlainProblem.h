#pragma once
// Engine check messages ("sets.app-store.locales: empty") as the plain
// sentences the windows show, and the one sentence of any error. Messages
// no rule knows come back as they are.

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::ui {

// An error whose description is already the user's sentence.
class PlainMessage : public std::exception {
public:
    explicit PlainMessage(std::string description) : description_(std::move(description)) {}
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

namespace PlainProblem {
// One message of the project check.
std::string text(const std::string& message);

// A set's fields that the project check speaks of; "" is the set as a whole.
inline constexpr std::array<std::string_view, 6> setFields{"", "profile", "devices", "locales", "appearances", "frames"};
// The sentences of the messages about the set's field (the set as a whole for "").
std::vector<std::string> ofSet(const std::vector<std::string>& messages, const std::string& set, std::string_view field);
}  // namespace PlainProblem

namespace PlainTemplateProblem {
// One template problem, or a whole "Invalid template:" text (a line each).
std::string text(const std::string& message);
// Sentences for a template error ("• " lines when several), else plainText.
std::string textOf(const std::exception& error);
// The sentence of each problem of an invalid template; none for another error.
std::vector<std::string> linesOf(const std::exception& error);
}  // namespace PlainTemplateProblem

// The one sentence for any error.
std::string plainText(const std::exception& error);

}  // namespace veltrix::ui
