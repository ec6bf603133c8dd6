#include "VeltrixKit/Core/Digest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace veltrix {

std::string sha256Hex(const QByteArray& bytes) {
    return sha256Hex(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Only an allocation failure inside OpenSSL can make these fail.
[[noreturn]] void digestFailed() { throw std::runtime_error("SHA-256 digest could not be computed."); }

Context started() {
    Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) digestFailed();
    return context;
}

std::string finished(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) digestFailed();
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

}  // namespace

std::string sha256Hex(const void* data, std::size_t size) {
    const Context context = started();
    if (EVP_DigestUpdate(context.get(), data, size) != 1) digestFailed();
    return finished(context.get());
}

std::optional<std::string> sha256Hex(QIODevice& device) {
    const Context context = started();
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const qint64 n = device.read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (n < 0) return std::nullopt;
        if (n == 0 && device.atEnd()) break;
        if (n == 0) return std::nullopt;
        if (EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(n)) != 1) digestFailed();
    }
    return finished(context.get());
}

}  // namespace veltrix
