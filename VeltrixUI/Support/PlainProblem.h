#pragma once
// Engine check messages ("sets.app-store.locales: empty") as the plain
// sentences the windows show, and the one sentence of any error. Messages
// no rule knows come back as they are.

#include <exception>
#include <string>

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
}  // namespace PlainProblem

namespace PlainTemplateProblem {
// One template problem, or a whole "Invalid template:" text (a line each).
std::string text(const std::string& message);
// Sentences for a template error ("• " lines when several), else plainText.
std::string textOf(const std::exception& error);
}  // namespace PlainTemplateProblem

// The one sentence for any error.
std::string plainText(const std::exception& error);

}  // namespace veltrix::ui
