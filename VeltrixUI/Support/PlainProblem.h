#pragma once
// Problems of the project and template checks as the plain sentences the
// windows show, worded from each problem's kind and arguments; and the one
// sentence of any error.

#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <array>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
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
// One problem of the project or a template check.
std::string text(const Problem& problem);
std::vector<std::string> texts(const std::vector<Problem>& problems);
// A render failure: a line for each problem of the template, else the error's text.
std::string failureText(const std::vector<Problem>& problems, const std::string& error);

// A set's fields that the project check speaks of; "" is the set as a whole.
inline constexpr std::array<std::string_view, 6> setFields{"",        "profile",     "devices",
                                                           "locales", "appearances", "frames"};
// Whether the problem is located at the set's field (the set as a whole for "").
bool isAbout(const Problem& problem, const std::string& set, std::string_view field);
// The sentences of the problems about the set's field (the set as a whole for "").
std::vector<std::string> ofSet(const std::vector<Problem>& problems, const std::string& set, std::string_view field);
}  // namespace PlainProblem

namespace PlainTemplateProblem {
// Sentences for a template error ("• " lines when several), else plainText.
std::string textOf(const std::exception& error);
// The sentence of each problem of an invalid template; none for another error.
std::vector<std::string> linesOf(const std::exception& error);
}  // namespace PlainTemplateProblem

// The one sentence for any error.
std::string plainText(const std::exception& error);

// The system's reason for a failed write, as a sentence; `that` names the
// folder written to ("that folder"), and `fallback` is said, with a full
// stop, for a reason none of these. A folder that is there yet answers "no
// such file" (a system folder, say) takes no new files.
std::string writeReason(int code, const std::filesystem::path& folder, const std::string& that,
                        const std::string& fallback);

// What an alert says of a save that failed. A file the system refused: what
// could not be saved and why, in plain words, with the error's own text
// (its paths and the system's words) as the details. Any other error: its
// sentence, no details.
struct FailedSave {
    std::string sentence;
    std::string details;
    bool operator==(const FailedSave&) const = default;
};
// `what` is the subject of the sentence ("The project"); `folder` is where it was written.
FailedSave failedSave(const std::string& what, const std::exception& error, const std::filesystem::path& folder);
// A run's file in the capture folder `folder` (a lock, a record) that the
// system refused: the reason in words, the file and the system's words as details.
FailedSave failedRunFile(const std::system_error& error, const std::filesystem::path& folder);

}  // namespace veltrix::ui
