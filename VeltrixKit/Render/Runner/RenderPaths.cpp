/*
 * Turns the paths a template names into file paths, and caught errors into text or a list of
 * problems.
 */
#include "VeltrixKit/Render/Runner/RenderPaths.h"

#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/VeltrixError.h"

namespace veltrix {

std::string expandTilde(const std::string& path) {
    if (path == "~") return homeFolder().string();
    // Both characters are cut: a rest starting with "/" would replace the home folder when joined.
    // "~name/x" is not expanded.
    if (path.rfind("~/", 0) == 0) return (homeFolder() / path.substr(2)).string();
    return path;
}

std::filesystem::path resolvedAgainst(const std::filesystem::path& folder, const std::string& path) {
    const std::string expanded = expandTilde(path);
    if (!expanded.empty() && expanded.front() == '/') return std::filesystem::path(expanded);
    return folder / expanded;
}

// `error` must hold an exception, since rethrowing a null pointer is undefined; the same goes for
// `templateProblems`.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VeltrixError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::vector<Problem> templateProblems(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VeltrixError& e) {
        if (const auto* invalid = e.as<VeltrixError::InvalidTemplate>()) return invalid->found();
    } catch (...) {}
    return {};
}

}  // namespace veltrix
