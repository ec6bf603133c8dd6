#pragma once
// Short content fingerprints: the first half of a SHA-256, 32 lowercase hex digits.

#include "VeltrixKit/Core/Json.h"

#include <QByteArray>

#include <string>

namespace veltrix::Fingerprint {

std::string of(const QByteArray& bytes);

// Compact, keys sorted, slashes escaped: one value always hashes one text.
QByteArray canonicalText(const json::Node& node);

// A value by its stored JSON form; a value that cannot be encoded hashes as
// empty input.
template <class T>
std::string ofValue(const T& value) {
    QByteArray text;
    try {
        text = canonicalText(encode(value));
    } catch (const json::EncodingError&) {
        text.clear();
    }
    return of(text);
}

}  // namespace veltrix::Fingerprint
