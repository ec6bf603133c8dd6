/*
 * Tells a picture's format from its leading bytes and, for a PNG, walks the chunks up to the first
 * IDAT, reading the contents of IHDR and a palette picture's tRNS and seeking past the others, so
 * no pixels are decoded.
 */
#include "VeltrixKit/Png/PngHead.h"

#include <algorithm>

namespace veltrix::PngHead {

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// False when the bytes end before the text would, so short input falls through to the next test.
bool at(const QByteArray& bytes, qsizetype offset, std::string_view text) {
    return bytes.size() >= offset + qsizetype(text.size()) &&
           std::string_view(bytes.constData() + offset, text.size()) == text;
}

// The caller makes sure four bytes are there; uchar keeps a byte above 127 from spreading its sign
// over the higher bits.
quint32 bigEndian(const QByteArray& bytes, qsizetype offset) {
    return (quint32(uchar(bytes[offset])) << 24) | (quint32(uchar(bytes[offset + 1])) << 16) |
           (quint32(uchar(bytes[offset + 2])) << 8) | quint32(uchar(bytes[offset + 3]));
}

}  // namespace

Format formatOf(const QByteArray& first) {
    if (first.startsWith(pngSignature)) return Format::png;
    if (at(first, 0, "\xFF\xD8\xFF")) return Format::jpeg;
    if (at(first, 0, "GIF87a") || at(first, 0, "GIF89a")) return Format::gif;
    // Bytes 4 to 7 hold the RIFF size, which varies, so they aren't compared.
    if (at(first, 0, "RIFF") && at(first, 8, "WEBP")) return Format::webp;
    if (at(first, 4, "ftyp") && (at(first, 8, "heic") || at(first, 8, "heix") || at(first, 8, "mif1") ||
                                 at(first, 8, "msf1") || at(first, 8, "avif")))
        return Format::heif;
    // The lengths are given because each mark holds a zero byte, where a plain literal would end.
    if (at(first, 0, std::string_view("II*\0", 4)) || at(first, 0, std::string_view("MM\0*", 4))) return Format::tiff;
    if (at(first, 0, "BM")) return Format::bmp;
    return Format::other;
}

std::string_view description(Format format) {
    switch (format) {
    case Format::png: return "a PNG picture";
    case Format::jpeg: return "a JPEG picture";
    case Format::gif: return "a GIF picture";
    case Format::webp: return "a WebP picture";
    case Format::heif: return "a HEIF picture";
    case Format::tiff: return "a TIFF picture";
    case Format::bmp: return "a BMP picture";
    case Format::other: break;
    }
    return "something other than a picture";
}

std::optional<Chunks> chunks(QIODevice& device) {
    if (!device.seek(0) || device.read(8) != pngSignature) return std::nullopt;
    Chunks found;
    bool palette = false;
    for (;;) {
        const QByteArray head = device.read(8);
        if (head.size() != 8) return std::nullopt;
        const quint32 length = bigEndian(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT") return found;
        // The length comes from the file, so it is bounded at 16 MiB before it sizes a read.
        if (type == "IEND" || length > (1u << 24)) return std::nullopt;
        if (type == "acTL") found.animated = true;
        if (type == "IHDR" || (type == "tRNS" && palette)) {
            const QByteArray data = device.read(length);
            if (data.size() != qsizetype(length)) return std::nullopt;
            // Byte 9 of IHDR is the colour type, 3 for a palette; IHDR comes first in a PNG, so
            // this is known when tRNS arrives.
            if (type == "IHDR")
                palette = data.size() >= 10 && data[9] == 3;
            else
                found.paletteAlpha =
                    std::any_of(data.begin(), data.end(), [](char entry) { return uchar(entry) < 255; });
            // Steps over the chunk's CRC, which isn't checked.
            if (!device.seek(device.pos() + 4)) return std::nullopt;
        } else if (!device.seek(device.pos() + qint64(length) + 4)) {
            return std::nullopt;
        }
    }
}

}  // namespace veltrix::PngHead
