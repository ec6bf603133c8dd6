#pragma once
// The simulator's screen as a live stream of JPEG pictures: AXe's
// stream-video runs as a child process and its Motion JPEG output is cut
// into pictures on a reader thread. A slow consumer sees only the newest.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Recording/MJPEGParser.h"
#include "VeltrixKit/Simulator/ChildProcess.h"

#include <QByteArray>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace veltrix {

class MirrorStream {
public:
    MirrorStream(const MirrorStream&) = delete;
    MirrorStream& operator=(const MirrorStream&) = delete;
    // Stops the tool if it still runs.
    ~MirrorStream();

    // The next picture, waiting for it; nothing once the stream has ended.
    // A tool that failed throws its error here; cancellation throws Cancelled.
    std::optional<QByteArray> next(const Cancellation& cancellation = {});
    // Ends the stream: the tool is asked to terminate and the reader is joined.
    void stop();

private:
    friend struct SimulatorMirrorAccess;
    MirrorStream() = default;
    void start(ChildProcess child);
    void read();
    void end(std::exception_ptr error);

    struct LockedParser {
        std::mutex lock;
        MJPEGParser parser;
    };

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<QByteArray> newest_;  // the one-slot mailbox
    bool ended_ = false;
    std::exception_ptr error_;

    LockedParser parser_;
    ChildProcess child_;
    FileDescriptor wake_;
    std::thread reader_;
};

namespace SimulatorMirror {

// Starts the tool at once. Without `axe` it is located as the accessibility driver does.
std::unique_ptr<MirrorStream> frames(const std::string& udid, const std::optional<std::string>& axe, int fps,
                                     double scale);
// The shortest text that reads back as the same number, with a fraction: 0.5, 1.0.
std::string scaleText(double scale);

}  // namespace SimulatorMirror

}  // namespace veltrix
