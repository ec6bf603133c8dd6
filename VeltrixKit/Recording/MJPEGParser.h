#pragma once
// Cuts a Motion JPEG byte stream into single pictures: each part's
// "Content-Length:" header says how many bytes follow its blank line.
// Bytes may arrive split anywhere; what is incomplete waits for more.

#include <QByteArray>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

class MJPEGParser {
public:
    static constexpr std::string_view lengthHeader = "Content-Length:";
    static constexpr std::string_view headerEnd = "\r\n\r\n";
    static constexpr std::size_t largestPicture = 8'000'000;

    enum class Step { picture, skipped, incomplete };

    // The pictures these bytes complete, in stream order.
    std::vector<QByteArray> feed(std::string_view bytes);
    // One parsing step; a picture goes into `picture`.
    Step next(QByteArray& picture);

    // What is held and not yet consumed.
    std::size_t buffered() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;    // consumed bytes, dropped once they are the larger part
    std::size_t scanned_ = 0;  // no header begins before this position
    // A part whose header was read but whose body has not all arrived.
    std::size_t pendingBody_ = 0;
    std::size_t pendingLength_ = 0;
};

}  // namespace veltrix
