#include "platform/Sha256.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>
#include <memory>

namespace {
// FIPS 180-4's round constants and initial state.
alignas(16) constexpr DWORD kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
constexpr DWORD kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Whether the processor has the SHA extensions and the SSSE3 and SSE4.1 they are used with.
bool HasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}

// Hashes `count` blocks of 64 bytes into `state` with the SHA extensions. The state is held as the
// instructions take it, [A B E F] and [C D G H]; the stack is aligned here, as threads of the
// system start with 4 bytes only.
__attribute__((target("sha,ssse3,sse4.1"), force_align_arg_pointer)) void HashBlocks(DWORD* state, const BYTE* data,
                                                                                    std::size_t count) {
    const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
    for (; count; --count, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        // The message schedule, four words at a time: the last four groups, the oldest at [g & 3].
        __m128i w[4];
        for (int g = 0; g < 16; ++g) {
            if (g < 4) {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), bigEndian);
            } else {
                const __m128i last = w[(g + 3) & 3];
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]),
                                                  _mm_alignr_epi8(last, w[(g + 2) & 3], 4));
                w[g & 3] = _mm_sha256msg2_epu32(sum, last);
            }
            __m128i message = _mm_add_epi32(w[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kRounds + 4 * g)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
}  // namespace

bool SameBytes(const FileDigest& a, const FileDigest& b) {
    return a.known && b.known && a.size == b.size && std::memcmp(a.sha256, b.sha256, kSha256Bytes) == 0;
}

// No key is ever made or stored: the provider is opened for hashing alone. The headers name
// SHA-256 only for XP SP3 and later, a newer system than the build names.
Sha256::Sha256(Way way) : m_native(way == Way::Fastest && HasShaInstructions()) {
    std::memcpy(m_state, kInitial, sizeof m_state);
    constexpr ALG_ID kSha256 = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;
    if (!m_native &&
        CryptAcquireContextA(&m_provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT) &&
        !CryptCreateHash(m_provider, kSha256, 0, 0, &m_hash))
        m_hash = 0;
}

Sha256::~Sha256() {
    Drop();
    if (m_provider) CryptReleaseContext(m_provider, 0);
}

void Sha256::Drop() {
    if (m_hash) CryptDestroyHash(m_hash);
    m_hash = 0;
    m_native = false;
}

void Sha256::Add(const void* bytes, DWORD size) {
    if (m_hash && !CryptHashData(m_hash, static_cast<const BYTE*>(bytes), size, 0)) Drop();
    if (!m_native) return;
    const BYTE* data = static_cast<const BYTE*>(bytes);
    m_total += size;
    if (m_filled) {
        const DWORD taken = size < 64 - m_filled ? size : 64 - m_filled;
        std::memcpy(m_block + m_filled, data, taken);
        m_filled += taken;
        data += taken;
        size -= taken;
        if (m_filled < 64) return;
        HashBlocks(m_state, m_block, 1);
        m_filled = 0;
    }
    HashBlocks(m_state, data, size / 64);
    m_filled = size % 64;
    std::memcpy(m_block, data + size - m_filled, m_filled);
}

FileDigest Sha256::Finish(ULONGLONG size) {
    FileDigest digest;
    digest.size = size;
    if (m_native) {
        // The padding: a one bit, zeros, and the length in bits, big-endian, to a whole block.
        const ULONGLONG bits = m_total * 8;
        BYTE tail[72] = {0x80};
        const DWORD padding = (m_filled < 56 ? 56 : 120) - m_filled;
        for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<BYTE>(bits >> (56 - 8 * i));
        Add(tail, padding + 8);
        for (DWORD i = 0; i < kSha256Bytes; ++i) digest.sha256[i] = static_cast<BYTE>(m_state[i / 4] >> (24 - 8 * (i % 4)));
        digest.known = true;
    } else {
        DWORD length = kSha256Bytes;
        digest.known =
            m_hash && CryptGetHashParam(m_hash, HP_HASHVAL, digest.sha256, &length, 0) && length == kSha256Bytes;
    }
    Drop();
    return digest;
}

FileDigest DigestOf(HANDLE file) {
    // Large pieces: the remover reads a whole title once, and each call to the system costs.
    constexpr DWORD kPieceBytes = 1024 * 1024;
    std::unique_ptr<BYTE[]> piece(new BYTE[kPieceBytes]);
    Sha256 hash;
    ULONGLONG total = 0;
    LARGE_INTEGER start = {};
    if (!hash || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return FileDigest();
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, piece.get(), kPieceBytes, &read, nullptr)) return FileDigest();
        if (read == 0) break;
        hash.Add(piece.get(), read);
        total += read;
    }
    return hash.Finish(total);
}
