#pragma once
// Whether a capture's file still holds what its record says. The file is
// looked at (size, modification time) first; it is read and hashed only
// when either moved, so judging a whole set of unchanged captures costs a
// stat each. status, preflight and the window's grid all ask here.

#include "VeltrixKit/Records/CellRecord.h"

#include <filesystem>
#include <string>

namespace veltrix {

struct CaptureFile {
    enum class Standing {
        asRecorded,  // the bytes (or, for a record without a digest, the picture's size) the record names
        changed,     // a whole PNG, but not the one the record names
        damaged,     // not a whole PNG: cut short, a checksum that doesn't match, another format
        missing,     // nothing there, or a path that leaves the output folder
    };
    struct Verdict {
        Standing standing = Standing::asRecorded;
        std::string why{};  // for damaged: what is wrong, a clause such as "it holds a JPEG picture, not a PNG"
        bool operator==(const Verdict&) const = default;
    };

    // The output's file against the output's digest, size and time; a
    // record from before sizes and times were kept counts its file
    // unchanged while it is no newer than the record.
    static Verdict check(const CellRecord& record, const CellRecord::Output& output,
                         const std::filesystem::path& outputRoot);
    // Keeps the size and modification time of the file just written for `output`.
    static void stamp(CellRecord::Output& output, const std::filesystem::path& file);
};

}  // namespace veltrix
