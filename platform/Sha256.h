#pragma once
// The SHA-256 of a file's bytes: what the setup records of each file it puts in place and what
// the remover compares before it deletes one.

#include <windows.h>
#include <wincrypt.h>

constexpr DWORD kSha256Bytes = 32;

// A file's size and the SHA-256 of its bytes; `known` is false when they could not be had.
struct FileDigest {
    bool known = false;
    ULONGLONG size = 0;
    BYTE sha256[kSha256Bytes] = {};
};

// Whether both are known and name the same bytes.
bool SameBytes(const FileDigest& a, const FileDigest& b);

// The hash of the bytes added, in order. By the processor's own SHA instructions where it has
// them, as fast as the copy writes; else by the system's cryptographic provider (CryptoAPI),
// which is loaded only then.
class Sha256 {
public:
    enum class Way { Fastest, System };
    explicit Sha256(Way way = Way::Fastest);
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when the system's provider cannot hash, or once an addition to it failed.
    explicit operator bool() const { return m_native || m_hash != 0; }
    void Add(const void* bytes, DWORD size);
    // The digest of `size` bytes added; unknown when anything failed. Nothing is added after.
    FileDigest Finish(ULONGLONG size);

private:
    void Drop();

    bool m_native = false;
    DWORD m_state[8] = {};
    BYTE m_block[64] = {};
    DWORD m_filled = 0;
    ULONGLONG m_total = 0;
    HCRYPTPROV m_provider = 0;
    HCRYPTHASH m_hash = 0;
};

// The digest of the open `file` (opened with FILE_READ_DATA), read from its start to its end;
// unknown when a read fails.
FileDigest DigestOf(HANDLE file);
