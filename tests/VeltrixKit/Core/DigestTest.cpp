#include "VeltrixKit/Core/Digest.h"

#include <gtest/gtest.h>

#include <string>

using veltrix::sha256Hex;

TEST(Digest, KnownVectors) {
    EXPECT_EQ(sha256Hex(QByteArray()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex(QByteArray("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Digest, RawBytesMatchTheByteArrayForm) {
    const QByteArray bytes(
        "\x00\x01\xff"
        "binary",
        9);
    EXPECT_EQ(sha256Hex(bytes.constData(), static_cast<std::size_t>(bytes.size())), sha256Hex(bytes));
    EXPECT_NE(sha256Hex(bytes), sha256Hex(bytes.left(8)));
}

TEST(Digest, LargeInput) {
    // One million 'a's: the standard long test vector.
    EXPECT_EQ(sha256Hex(QByteArray(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
