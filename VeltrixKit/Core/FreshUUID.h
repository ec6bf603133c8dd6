#pragma once
// A new random UUID in upper case, the form the platform writes: for
// temporary and set-aside file names, and run and file identifiers.

#include <string>

namespace veltrix {

std::string freshUUID();

}  // namespace veltrix
