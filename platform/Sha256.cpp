#include "platform/Sha256.h"

#include <cstring>
#include <memory>

bool SameBytes(const FileDigest& a, const FileDigest& b) {
    return a.known && b.known && a.size == b.size && std::memcmp(a.sha256, b.sha256, kSha256Bytes) == 0;
}

// No key is ever made or stored: the provider is opened for hashing alone. The headers name
// SHA-256 only for XP SP3 and later, a newer system than the build names.
Sha256::Sha256() {
    constexpr ALG_ID kSha256 = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;
    if (CryptAcquireContextA(&m_provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT) &&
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
}

void Sha256::Add(const void* bytes, DWORD size) {
    if (m_hash && !CryptHashData(m_hash, static_cast<const BYTE*>(bytes), size, 0)) Drop();
}

FileDigest Sha256::Finish(ULONGLONG size) {
    FileDigest digest;
    DWORD length = kSha256Bytes;
    digest.known = m_hash && CryptGetHashParam(m_hash, HP_HASHVAL, digest.sha256, &length, 0) && length == kSha256Bytes;
    digest.size = size;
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
