/*
 * Holds unread bytes in one buffer and walks through it by offsets. Each feed appends, then
 * repeats single steps until one reports that it lacks bytes; a step yields a picture, passes over
 * a part without a usable length, or waits. The offsets outlive the call, so the next feed resumes
 * where the last one stopped and doesn't search old bytes again. Consumed bytes are cut from the
 * front now and then, and the offsets must then move with them.
 */
#include "VeltrixKit/Recording/MJPEGParser.h"

#include <QRegularExpression>
#include <QString>

#include <charconv>
#include <optional>

namespace veltrix {

namespace {

// The first line of the header text as a whole decimal number, with one optional sign.
std::optional<long long> declaredLength(std::string_view text) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\x{0B}\\x{0C}\\r\\x{85}\\x{2028}\\x{2029}]"));
    const QStringList lines =
        QString::fromUtf8(text.data(), qsizetype(text.size())).split(lineBreaks, Qt::SkipEmptyParts);
    // The text runs from the length header to the blank line, so other headers may follow the
    // number: " 1234\r\nX: a" gives "1234".
    const std::string first = lines.isEmpty() ? std::string() : lines.front().trimmed().toStdString();
    std::string_view digits = first;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A second sign must be refused here, since from_chars accepts a minus itself and would read
    // "+-5" as -5.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Overflow and trailing characters, as in "12a", both count as no length.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

MJPEGParser::Step MJPEGParser::next(QByteArray& picture) {
    if (pendingLength_ > 0) {
        // The header was read before; only the body's size is new.
        if (buffer_.size() - pendingBody_ < pendingLength_) return Step::incomplete;
        picture = QByteArray(buffer_.data() + pendingBody_, qsizetype(pendingLength_));
        start_ = scanned_ = pendingBody_ + pendingLength_;
        pendingLength_ = 0;
        return Step::picture;
    }
    const std::size_t header = buffer_.find(lengthHeader, std::max(start_, scanned_));
    // The header name has 15 characters, so with 100 bytes held the search resumes at 86: the last
    // 14 bytes could be the start of a header cut in two.
    if (header == std::string::npos) {
        // A header may still begin in the last few bytes.
        if (buffer_.size() >= lengthHeader.size()) scanned_ = buffer_.size() - lengthHeader.size() + 1;
        return Step::incomplete;
    }
    // If the blank line hasn't arrived yet, the next search finds this same header at once.
    scanned_ = header;
    const std::size_t textStart = header + lengthHeader.size();
    const std::size_t end = buffer_.find(headerEnd, textStart);
    if (end == std::string::npos) return Step::incomplete;
    const std::size_t body = end + headerEnd.size();
    const std::optional<long long> length =
        declaredLength(std::string_view(buffer_).substr(textStart, end - textStart));
    // The sign is checked before the cast, as a negative length would turn into a huge unsigned
    // one.
    if (length && *length >= 1 && std::size_t(*length) <= largestPicture) {
        if (buffer_.size() - body < std::size_t(*length)) {
            pendingBody_ = body;
            pendingLength_ = std::size_t(*length);
            return Step::incomplete;
        }
        picture = QByteArray(buffer_.data() + body, qsizetype(*length));
        start_ = body + std::size_t(*length);
        return Step::picture;
    }
    // Without a usable length the end of the body is unknown, so the search for the next header
    // goes on right after the blank line.
    start_ = body;
    return Step::skipped;
}

std::vector<QByteArray> MJPEGParser::feed(std::string_view bytes) {
    buffer_.append(bytes);
    std::vector<QByteArray> pictures;
    for (;;) {
        QByteArray picture;
        const Step step = next(picture);
        if (step == Step::incomplete) break;
        if (step == Step::picture) pictures.push_back(std::move(picture));
    }
    // Everything held is dropped, a waiting part included, but pictures completed in this call are
    // still returned.
    if (buffered() > largestPicture) {
        buffer_.clear();
        start_ = scanned_ = pendingBody_ = pendingLength_ = 0;
    } else if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        // Moving the rest only once it is the smaller part keeps the work linear in the bytes fed.
        buffer_.erase(0, start_);
        // Offsets count from the front of the buffer, so they shrink by what was erased. The
        // pending body moves only while a part waits; otherwise its old value could be below the
        // start and wrap around.
        scanned_ = scanned_ > start_ ? scanned_ - start_ : 0;
        if (pendingLength_ > 0) pendingBody_ -= start_;
        start_ = 0;
    }
    return pictures;
}

}  // namespace veltrix
