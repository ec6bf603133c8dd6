#pragma once
// Where a recording's mirror gets its pictures, apart from the recorder's
// model, so that what only hands a source on need not include the model.

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>

namespace veltrix {
class Cancellation;
}

namespace veltrix::ui {

// One picture of the simulator's screen as JPEG, waiting for it; none at
// the stream's end. May throw; honours the token.
using RecorderFrameStream = std::function<std::optional<QByteArray>(const Cancellation&)>;
// Opens the mirror of a simulator; called off the main thread, may throw.
using RecorderFrames = std::function<RecorderFrameStream(const std::string& udid)>;

}  // namespace veltrix::ui
