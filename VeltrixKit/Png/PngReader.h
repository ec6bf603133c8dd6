#pragma once
// Reads the top rows of a PNG without decoding the rest: a check that looks
// at a strip of a screenshot stops inflating after the strip. The rows come
// out as Qt's own reader gives them (pixel format, colour table, colour
// space), so whatever is computed from them matches a whole decode.

#include <QImage>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace veltrix::PngReader {

// A PNG's rows from the top down, a few at a time, in the layout `top` gives:
// a picture can be reduced as it is read instead of being held whole.
class RowReader {
public:
    struct Options {
        // False: the image data's Adler-32 is not checked, for a quick look
        // at a screenshot that nothing is kept of.
        bool checksums = true;
        // True: a whole opaque picture read in one pass comes as premultiplied
        // ARGB32, the same words as RGB32, which drawing takes unconverted.
        bool premultiplied = false;
    };
    // Nothing when the file is not a PNG or one `top` leaves to a whole decode.
    // Reads from the file's current position.
    static std::unique_ptr<RowReader> open(std::FILE* file, const Options& options);
    static std::unique_ptr<RowReader> open(std::FILE* file) { return open(file, Options{}); }
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    int width() const;
    int height() const;
    // A bitmap of that many rows that the rows fit: their format, colour table and colour space.
    QImage bitmap(int rows) const;
    // The next `count` rows into `data`, `bytesPerLine` apart (the same every
    // time); false once the file fails, and for every read after.
    bool read(uchar* data, qsizetype bytesPerLine, int count);

private:
    struct State;
    explicit RowReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

struct Top {
    int width = 0;  // of the whole picture
    int height = 0;
    QImage rows{};  // the rows asked for; null when none were
};

// `rowsFor` gets the picture's width and height and answers how many rows to
// decode from the top (at most the height). Nothing when the file is not a
// PNG, is one this reader leaves to a whole decode (interlaced, grey with a
// transparent colour or under 8 bits, 16-bit colour with a transparent
// colour, 1-bit palette), or fails part-way: the caller then decodes the
// whole file as before. Reads from the file's current position.
std::optional<Top> top(std::FILE* file, const std::function<int(int width, int height)>& rowsFor,
                       const RowReader::Options& options = {});

// Whether the file holds a whole PNG: every chunk's checksum right, the image
// data inflating to every row of every pass, the chunks after it and the end
// chunk read. The rows are read into one row's buffer and thrown away, so
// this costs the inflating but not a picture's memory. Reads from the file's
// start.
bool isWhole(std::FILE* file);

}  // namespace veltrix::PngReader
