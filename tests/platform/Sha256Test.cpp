#include <gtest/gtest.h>

#include <string>

#include "platform/Sha256.h"

namespace {
std::string Hex(const FileDigest& d) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : d.sha256) out += std::string{digits[b >> 4], digits[b & 15]};
    return d.known ? out : "unknown";
}

// `bytes` added in pieces of `piece` bytes (all at once when 0).
FileDigest Hash(Sha256::Way way, const std::string& bytes, std::size_t piece = 0) {
    Sha256 hash(way);
    if (!piece) piece = bytes.size() + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        hash.Add(bytes.data() + at, static_cast<DWORD>(std::min(piece, bytes.size() - at)));
    return hash.Finish(bytes.size());
}

// FIPS 180-4's examples and the lengths around the padding's edges, by both ways, in one piece
// and in uneven ones; the system's provider is the other reader.
TEST(Sha256, IsTheStandardsHashByEitherWayInAnyPieces) {
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Hex(Hash(Sha256::Way::Fastest, "abc")));
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", Hex(Hash(Sha256::Way::Fastest, "")));
    EXPECT_EQ("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
              Hex(Hash(Sha256::Way::Fastest, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")));
    std::string bytes;
    for (int i = 0; i < 3 * 65536 + 1000; ++i) bytes += static_cast<char>((i * 7919) >> 3);
    for (std::size_t length : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 1000u, 200000u}) {
        SCOPED_TRACE(length);
        const std::string some = bytes.substr(0, length);
        const std::string expected = Hex(Hash(Sha256::Way::System, some));
        ASSERT_NE("unknown", expected);
        for (std::size_t piece : {0u, 1u, 63u, 64u, 100u, 4096u}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(expected, Hex(Hash(Sha256::Way::Fastest, some, piece)));
            EXPECT_EQ(expected, Hex(Hash(Sha256::Way::System, some, piece)));
        }
    }
}

TEST(Sha256, ADigestIsOfTheSizeGivenAndComparesByBoth) {
    const FileDigest a = Hash(Sha256::Way::Fastest, "abc");
    EXPECT_TRUE(a.known);
    EXPECT_EQ(3u, a.size);
    FileDigest other = a;
    EXPECT_TRUE(SameBytes(a, other));
    other.size = 4;
    EXPECT_FALSE(SameBytes(a, other));
    other = a;
    other.sha256[31] ^= 1;
    EXPECT_FALSE(SameBytes(a, other));
    other = a;
    other.known = false;
    EXPECT_FALSE(SameBytes(other, other));
}
}  // namespace
