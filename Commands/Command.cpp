#include "Commands/Command.h"
#include "Commands/TerminalText.h"

#include <cerrno>
#include <system_error>

namespace veltrix {

// Lines the commands build may quote anything; no control in them reaches the terminal.
void CommandIO::print(std::string_view text) { write(out_, terminalText(text, true), true); }
void CommandIO::log(std::string_view text) { write(err_, terminalText(text, true), true); }
void CommandIO::writeOut(std::string_view text) { write(out_, text, false); }
void CommandIO::writeErr(std::string_view text) { write(err_, text, false); }

void CommandIO::write(std::ostream& stream, std::string_view text, bool lineFeed) {
    // One buffer and one flush per call, so a line reaches the descriptor whole.
    std::string block(text);
    if (lineFeed) block.push_back('\n');
    std::lock_guard lock(mutex_);
    errno = 0;
    stream.write(block.data(), static_cast<std::streamsize>(block.size()));
    stream.flush();
    if (&stream == &out_ && !stream && !outputFailure_ && !outputClosed_) {
        const int code = errno;
        // A reader that stopped reading (`… | head -1`) had all it wanted: no failure of the command's.
        if (code == EPIPE)
            outputClosed_ = true;
        else
            outputFailure_ = code != 0 ? std::generic_category().message(code) : std::string("the stream refused it");
    }
}

std::optional<std::string> CommandIO::outputFailure() const {
    std::lock_guard lock(mutex_);
    return outputFailure_;
}

}  // namespace veltrix
