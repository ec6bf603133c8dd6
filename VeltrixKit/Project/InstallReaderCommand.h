#pragma once
// The one command that installs the accessibility reader, quoted by the engine
// error and offered by the setup checker; both must show the same text.

#include <string_view>

namespace veltrix {

inline constexpr std::string_view installReaderCommand = "brew install cameroncooke/axe/axe";

}  // namespace veltrix
