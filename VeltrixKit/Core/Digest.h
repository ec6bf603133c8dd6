#pragma once
// SHA-256 digests, written as lowercase hexadecimal.

#include <QByteArray>
#include <QIODevice>

#include <cstddef>
#include <optional>
#include <string>

namespace veltrix {

std::string sha256Hex(const QByteArray& bytes);
std::string sha256Hex(const void* data, std::size_t size);
// Of what the device reads from where it stands to its end; nothing when a read fails.
std::optional<std::string> sha256Hex(QIODevice& device);

}  // namespace veltrix
