#pragma once
// A quick reader of run manifests in the form the writer gives them: straight
// from the bytes into the records, with no document built first. It takes
// only what it is sure of and gives up on anything else (a key it does not
// know or meets twice, a number with a fraction, an escape for half a
// character, a byte-order mark, any fault at all), leaving the bytes to the
// general reader, which reads them or says what is wrong with them.

#include "VeltrixKit/Records/RunManifest.h"

#include <QByteArray>

#include <optional>

namespace veltrix {

// The manifest the general reader would give; nothing when it must decide.
std::optional<RunManifest> quickManifest(const QByteArray& bytes);

}  // namespace veltrix
