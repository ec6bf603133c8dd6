#pragma once
// Decoding records from JSON text and writing them back compactly, for the
// record tests.

#include "VeltrixKit/Core/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrix::testing {

template <class T>
T decoded(const std::string& text) {
    T record{};
    decode(json::Value::parse(QByteArray::fromStdString(text)), record);
    return record;
}

inline std::string compact(const json::Node& node) {
    json::WriteOptions options;
    options.pretty = false;
    return json::write(node, options).toStdString();
}

template <class T>
std::string encoded(const T& record) {
    return compact(encode(record));
}

// Decodes and returns the error; fails the test when decoding succeeds.
template <class T>
json::DecodingError decodingError(const std::string& text) {
    try {
        decoded<T>(text);
    } catch (const json::DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded without error: " << text;
    return json::DecodingError(json::DecodingError::Kind::DataCorrupted, {}, "");
}

}  // namespace veltrix::testing
