#pragma once
// Names inside sentences. A name is set between U+2068 FIRST STRONG ISOLATE
// and U+2069 POP DIRECTIONAL ISOLATE, so a right-to-left name keeps its own
// order without turning the English sentence around it (whose direction Qt
// would otherwise take from the name's first letter). A name without a
// right-to-left letter or direction control cannot do that and is left as it is.

#include <QString>

#include <string>
#include <string_view>

namespace veltrix::ui::Bidi {

std::string isolated(std::string_view name);
QString isolated(const QString& name);

}  // namespace veltrix::ui::Bidi
