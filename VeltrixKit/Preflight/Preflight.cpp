#include "VeltrixKit/Preflight/Preflight.h"

namespace veltrix {

std::string Preflight::key(const std::optional<StatusBar>& statusBar) {
    if (!statusBar) return {};
    try {
        return json::write(encode(*statusBar), {.pretty = false, .sortKeys = true}).toStdString();
    } catch (const json::EncodingError&) {
        return {};
    }
}

}  // namespace veltrix
