#pragma once
// Where this checkout and its build folder are. Only one small generated
// object holds them, so no other compile command names a clone's folder and
// a clone elsewhere is served from the compiler cache.

#include <string>
#include <string_view>

namespace veltrix::testing {

// The source root followed by `tail` (which starts with '/' when given).
std::string sourcePath(std::string_view tail = {});
// The build folder followed by `tail`.
std::string buildPath(std::string_view tail = {});
// Where this build's test processes keep their temporary folders, one each.
std::string testTemporaryRoot();

}  // namespace veltrix::testing
