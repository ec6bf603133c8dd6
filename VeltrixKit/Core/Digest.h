#pragma once
// SHA-256 digests, written as lowercase hexadecimal.

#include <QByteArray>

#include <cstddef>
#include <string>

namespace veltrix {

std::string sha256Hex(const QByteArray& bytes);
std::string sha256Hex(const void* data, std::size_t size);

}  // namespace veltrix
