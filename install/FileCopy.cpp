#include "install/FileCopy.h"

#include <windows.h>

#include <memory>

#include "platform/Handles.h"

namespace {
// Large enough to copy as fast as the system's own copy; small enough that a chunk from a CD
// (7.8 MB/s at 52x) takes about 34 ms, so that with a pump every 50 ms none is more than
// 100 ms away.
constexpr DWORD kChunkBytes = 256 * 1024;
constexpr DWORD kPumpEveryMs = 50;
// What a file may be given, less read-only: an installed copy stays writable.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// A new, empty file of its own in `folder`, deleted again unless it is kept. Its name is no
// longer than the shortest installed file's, "Zig2.exe", so that a folder with room for the
// target has room for it.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        DWORD n = GetTickCount() ^ GetCurrentProcessId();
        for (int tries = 0; tries < 0x1000; ++tries, ++n) {
            char name[16];
            wsprintfA(name, "~%03lX.tmp", n & 0xFFF);
            const std::string path = folder + name;
            m_file.reset(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            if (m_file) {
                m_path = path;
                return;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
        }
    }
    ~TemporaryFile() {
        m_file.reset();
        if (!m_path.empty()) DeleteFileA(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_file); }
    HANDLE handle() const { return m_file.get(); }
    const std::string& path() const { return m_path; }
    void Close() { m_file.reset(); }
    // It has become another file: nothing is left to delete.
    void Kept() { m_path.clear(); }

private:
    FileHandle m_file;
    std::string m_path;
};

// Every byte of `from` into `to`, each read and write checked: a read that fails or ends early
// is a failed copy (Wine's own copy takes it for the end of the file).
bool CopyBytes(HANDLE from, HANDLE to, ULONGLONG expected, void (*pump)()) {
    std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
    ULONGLONG copied = 0;
    DWORD lastPump = GetTickCount();
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, buffer.get(), kChunkBytes, &read, nullptr)) return false;
        if (read == 0) break;
        DWORD written = 0;
        if (!WriteFile(to, buffer.get(), read, &written, nullptr) || written != read) return false;
        copied += read;
        if (pump && GetTickCount() - lastPump >= kPumpEveryMs) {
            pump();
            lastPump = GetTickCount();
        }
    }
    LARGE_INTEGER size;
    return copied == expected && GetFileSizeEx(to, &size) &&
           static_cast<ULONGLONG>(size.QuadPart) == expected;
}

// Read-only is taken off an existing target so that it can be replaced, as Windows replaces no
// read-only file; what it was comes back if the replace fails.
class WritableForReplace {
public:
    explicit WritableForReplace(const std::string& path)
        : m_path(path), m_attributes(GetFileAttributesA(path.c_str())) {
        if (m_attributes != INVALID_FILE_ATTRIBUTES && (m_attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesA(m_path.c_str(), m_attributes & ~FILE_ATTRIBUTE_READONLY);
        else
            m_attributes = INVALID_FILE_ATTRIBUTES;
    }
    void Restore() {
        if (m_attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(m_path.c_str(), m_attributes);
    }

private:
    const std::string m_path;
    DWORD m_attributes;
};

// The cause of a failure at the target, from the system's last error.
CopyOutcome TargetFailure(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return CopyOutcome::DiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED:
        return CopyOutcome::InUse;
    default:
        return CopyOutcome::TargetFailed;
    }
}
}  // namespace

CopyOutcome ReplaceWithCopy(const std::string& source, const std::string& target, void (*pump)()) {
    const std::size_t separator = target.find_last_of('\\');
    if (separator == std::string::npos) return CopyOutcome::TargetFailed;

    FileHandle from(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!from || !GetFileInformationByHandle(from.get(), &info)) return CopyOutcome::SourceUnreadable;

    TemporaryFile copy(target.substr(0, separator + 1));
    if (!copy) {
        // A folder that may not be written to is no file in use.
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED ? CopyOutcome::TargetFailed : TargetFailure(error);
    }
    const ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (!CopyBytes(from.get(), copy.handle(), size, pump)) return CopyOutcome::SourceUnreadable;

    // The time and the attributes are kept where the file system keeps them, as by the system's
    // own copy; neither fails a copy. The attributes are set while the copy is writable: Wine
    // run by a user stores hidden and system only on a file that the user may write.
    SetFileTime(copy.handle(), nullptr, nullptr, &info.ftLastWriteTime);
    copy.Close();
    const DWORD attributes = info.dwFileAttributes & kKeptAttributes;
    SetFileAttributesA(copy.path().c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);

    WritableForReplace old(target);
    if (!MoveFileExA(copy.path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        old.Restore();
        return TargetFailure(error);
    }
    copy.Kept();
    return CopyOutcome::Copied;
}
