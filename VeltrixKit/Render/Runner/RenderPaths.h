#pragma once
// Paths a template names: "~" is the home folder, "/..." stays as it is, and
// anything else is relative to the template's folder (not standardised).

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrix {

struct Problem;

std::string expandTilde(const std::string& path);
std::filesystem::path resolvedAgainst(const std::filesystem::path& folder, const std::string& path);
// An error's sentence: the engine's own, or the exception's text.
std::string describe(const std::exception_ptr& error);
// The problems of an invalid template's error; none for another error.
std::vector<Problem> templateProblems(const std::exception_ptr& error);

}  // namespace veltrix
