#include "install/FileCopy.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "platform/Handles.h"

namespace {
// As fast as the system's own copy: a piece this small is still in the processor's cache when it
// is written (256 KiB copied a tenth slower). The copy has a thread of its own, so how long one
// piece takes does not decide how often the caller pumps.
constexpr DWORD kChunkBytes = 128 * 1024;
constexpr DWORD kPumpEveryMs = 50;
// How often what is written is flushed beside the copy: at a CD's speed 2 MB, what the last flush
// may still have to wait for. Each flush is a call to the system; on a fast source a few suffice.
constexpr DWORD kFlushEveryMs = 250;
// A replace that a scanner, the indexer or a second reader holds for a moment (a fresh copy is
// what a scanner opens first) is tried again for 5 s before the file counts as in use.
constexpr DWORD kReplaceWaitMs = 5000;
constexpr DWORD kReplaceRetryMs = 250;
// What a file may be given, less read-only: an installed copy stays writable.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// Waits until `object` (when given) is signalled or `ms` have passed, calling `pump` whenever
// input arrives and at least every 50 ms; true when the object was signalled.
bool WaitPumping(HANDLE object, DWORD ms, void (*pump)()) {
    const DWORD count = object ? 1 : 0;
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        if (ms != INFINITE && waited >= ms) return false;
        DWORD slice = pump ? kPumpEveryMs : INFINITE;
        if (ms != INFINITE && ms - waited < slice) slice = ms - waited;
        const DWORD woken = MsgWaitForMultipleObjects(count, &object, FALSE, slice, pump ? QS_ALLINPUT : 0);
        if (count && woken == WAIT_OBJECT_0) return true;
        // Not to spin on a wait that cannot be made.
        if (woken == WAIT_FAILED) return count && WaitForSingleObject(object, ms) == WAIT_OBJECT_0;
        if (pump) pump();
    }
}

// A run that was ended (a crash, the task manager, a power cut) leaves its copy under way
// beside the target; it goes before it can take the room the new copy needs. A copy that another
// setup still writes is open and shares nothing, so it cannot be deleted. One that cannot go
// stays, and the copy takes another name. The folder is listed by its path; what is found there is
// opened in the held folder.
void RemoveLeftovers(const HeldFolder& folder, const std::string& path) {
    WIN32_FIND_DATAA found;
    FindHandle find(FindFirstFileA((path + "~???.tmp").c_str(), &found));
    if (!find) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || !IsCopyName(found.cFileName)) continue;
        const FileHandle file = folder.Open(found.cFileName, DELETE, 0, kOpen, kFileOnly);
        if (file) MarkForDeletion(file.get());
    } while (FindNextFileA(find.get(), &found));
}

// A new, empty file of its own in `folder`, deleted again through its handle unless it is kept.
// Its name is no longer than the shortest installed file's, "Zig2.exe", so that a folder with
// room for the target has room for it.
class TemporaryFile {
public:
    explicit TemporaryFile(const HeldFolder& folder) : m_file(folder.NewTemporary(&m_name)) {
        if (!m_file) m_error = GetLastError();
    }
    ~TemporaryFile() {
        if (m_file && !m_kept) MarkForDeletion(m_file.get());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_file); }
    // Why no file could be made.
    DWORD error() const { return m_error; }
    HANDLE handle() const { return m_file.get(); }
    // It has become another file: nothing is left to delete.
    void Kept() { m_kept = true; }

private:
    std::string m_name;
    FileHandle m_file;
    DWORD m_error = ERROR_SUCCESS;
    bool m_kept = false;
};

// The cause of a failed write, flush or replace at the target, from the system's error.
CopyOutcome TargetFailure(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? CopyOutcome::DiskFull
                                                                       : CopyOutcome::TargetFailed;
}

// A thread made at its first use and kept until the program ends, which runs one piece of work
// at a time for the thread that starts it: a thread for each file would leave the last one's
// stack to the system until it is used again, and a run would hold the memory of two.
class Worker {
public:
    Worker()
        : m_start(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_done(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
        if (m_start && m_done)
            m_thread.reset(CreateThread(nullptr, 64 * 1024, &Loop, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    }
    ~Worker() {
        if (!m_thread) return;
        m_work = nullptr;
        SetEvent(m_start.get());
        WaitForSingleObject(m_thread.get(), INFINITE);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_thread); }

    // Starts `work(arg)` there; the work before must have ended (Idle or Wait).
    void Start(void (*work)(void*), void* arg) {
        m_work = work;
        m_arg = arg;
        m_idle = false;
        m_busy = true;
        SetEvent(m_start.get());
    }
    // Whether the work started last has ended. Asks the system nothing: under Wine a wait goes
    // through the wineserver, which may be busy with the other thread's flush.
    bool Idle() const { return !m_busy || m_idle; }
    // Waits until the work started last has ended, pumping meanwhile when `pump` is given.
    void Wait(void (*pump)() = nullptr);

private:
    static DWORD WINAPI Loop(void* thread) {
        auto* self = static_cast<Worker*>(thread);
        for (;;) {
            WaitForSingleObject(self->m_start.get(), INFINITE);
            if (!self->m_work) return 0;
            self->m_work(self->m_arg);
            self->m_idle = true;
            SetEvent(self->m_done.get());
        }
    }

    void (*m_work)(void*) = nullptr;
    void* m_arg = nullptr;
    // Seen by the starting thread only: whether work was started and not yet waited for.
    bool m_busy = false;
    std::atomic<bool> m_idle{true};
    KernelObject m_start, m_done, m_thread;
};

void Worker::Wait(void (*pump)()) {
    if (!m_busy) return;
    // The work uses the caller's objects: it ends before this returns, whatever the wait.
    if (!WaitPumping(m_done.get(), INFINITE, pump)) WaitForSingleObject(m_done.get(), INFINITE);
    m_busy = false;
}

// The copy's thread reads and writes; the flush's thread has the disk write what is written so
// far meanwhile. Null when no such thread can be made.
Worker* CopyThread() {
    static Worker thread;
    return thread ? &thread : nullptr;
}
Worker* FlushThread() {
    static Worker thread;
    return thread ? &thread : nullptr;
}

// The start of the next file to copy, read on the copy's thread while the caller writes the
// title before's shortcut and entry, so that the disc does not idle between two titles. The copy
// of that file takes the handle and reads it again from the start, from the system's cache; no
// bytes are kept here, so the run's memory stays as it is. Up to 2 MiB: more than the caller's
// work between two titles lasts at a CD's speed.
class ReadAhead {
public:
    static constexpr DWORD kBytes = 2 * 1024 * 1024;

    ~ReadAhead() { Stop(nullptr); }

    void Start(const std::string& source) {
        Stop(nullptr);
        Worker* thread = CopyThread();
        if (!thread) return;
        m_file.reset(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!m_file) return;
        m_source = source;
        m_stop = false;
        thread->Start(&OnThread, this);
        m_running = true;
    }

    // Ends the reading, pumping meanwhile; the handle, at its start, when it is of `source`.
    FileHandle Take(const std::string& source, void (*pump)()) {
        Stop(pump);
        FileHandle file = std::move(m_file);
        const bool same = file && m_source == source;
        m_source.clear();
        LARGE_INTEGER start = {};
        if (!same || !SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) return FileHandle();
        return file;
    }

private:
    void Stop(void (*pump)()) {
        if (!m_running) return;
        m_stop = true;
        CopyThread()->Wait(pump);
        m_running = false;
    }

    static void OnThread(void* reading) {
        auto* self = static_cast<ReadAhead*>(reading);
        std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
        for (DWORD total = 0; total < kBytes && !self->m_stop;) {
            DWORD read = 0;
            // A disc that fails is told by the copy, which opens the file again.
            if (!ReadFile(self->m_file.get(), buffer.get(), kChunkBytes, &read, nullptr)) {
                self->m_file.reset();
                return;
            }
            if (read == 0) return;
            total += read;
        }
    }

    FileHandle m_file;
    std::string m_source;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
};

// Made after the copy's thread, so that it ends before that thread does.
ReadAhead& NextFile() {
    CopyThread();
    static ReadAhead next;
    return next;
}

// Writes the copy of `from` into `to` whole: every byte, each read and write checked and the
// size held and each piece hashed as written, then the time of last writing, then all of it
// flushed to the disk. A read that
// fails or ends early is a failed copy (Wine's own copy takes it for the end of the file). The
// flush comes before the replace: a file system may commit the new name before the data, and a
// power cut would then leave an empty or zero-filled program where the old one stood.
class CopyJob {
public:
    CopyJob(HANDLE from, HANDLE to, ULONGLONG expected, const FILETIME& written)
        : m_from(from), m_to(to), m_expected(expected), m_written(written), m_buffer(new char[kChunkBytes]) {}

    // On a thread of its own while this one pumps: one read that stalls for seconds (a drive
    // retrying a scratched sector; Wine completes no overlapped read of a file asynchronously,
    // the call itself waits for the data) or a long flush then leaves the windows answering. That
    // thread touches no window. Without a thread, the job pumps between its pieces.
    CopyOutcome Run(void (*pump)()) {
        Worker* thread = CopyThread();
        if (!thread) return Write(pump, nullptr);
        thread->Start(&OnThread, this);
        thread->Wait(pump);
        return m_outcome;
    }
    // What was written, once Run has copied it.
    const FileDigest& digest() const { return m_digest; }

private:
    static void OnThread(void* job) {
        auto* self = static_cast<CopyJob*>(job);
        self->m_outcome = self->Write(nullptr, FlushThread());
    }
    static void FlushOnThread(void* job) {
        auto* self = static_cast<CopyJob*>(job);
        if (!FlushFileBuffers(self->m_to)) self->m_flushError = GetLastError();
    }

    // No flush of this copy runs when this returns: the file is closed after.
    class FlushesEnded {
    public:
        explicit FlushesEnded(Worker* flusher) : m_flusher(flusher) {}
        ~FlushesEnded() {
            if (m_flusher) m_flusher->Wait();
        }
        FlushesEnded(const FlushesEnded&) = delete;
        FlushesEnded& operator=(const FlushesEnded&) = delete;

    private:
        Worker* const m_flusher;
    };

    // With `flusher`, what is written is flushed there every quarter of a second while the reading
    // goes on: the disk writes while the disc delivers, and the last flush has little left to wait for.
    // A flush that failed fails the copy, even if a later one succeeds: the system reports a
    // failed write-back once.
    CopyOutcome Write(void (*pump)(), Worker* flusher) {
        FlushesEnded ended(flusher);
        Sha256 hash;
        ULONGLONG copied = 0, flushRequested = 0;
        DWORD lastPump = GetTickCount(), lastFlush = lastPump;
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(m_from, m_buffer.get(), kChunkBytes, &read, nullptr)) return CopyOutcome::SourceUnreadable;
            if (read == 0) break;
            DWORD written = 0;
            const BOOL wrote = WriteFile(m_to, m_buffer.get(), read, &written, nullptr);
            // A write cut short with no error found no more room.
            if (!wrote || written != read) return TargetFailure(wrote ? ERROR_DISK_FULL : GetLastError());
            hash.Add(m_buffer.get(), read);
            copied += read;
            if (flusher && copied > flushRequested && GetTickCount() - lastFlush >= kFlushEveryMs && flusher->Idle()) {
                flusher->Wait();
                if (m_flushError) return TargetFailure(m_flushError);
                flusher->Start(&FlushOnThread, this);
                flushRequested = copied;
                lastFlush = GetTickCount();
            }
            if (pump && GetTickCount() - lastPump >= kPumpEveryMs) {
                pump();
                lastPump = GetTickCount();
            }
        }
        if (flusher) flusher->Wait();
        if (m_flushError) return TargetFailure(m_flushError);
        if (copied != m_expected) return CopyOutcome::SourceUnreadable;
        LARGE_INTEGER size;
        if (!GetFileSizeEx(m_to, &size) || static_cast<ULONGLONG>(size.QuadPart) != m_expected)
            return CopyOutcome::TargetFailed;
        m_digest = hash.Finish(copied);
        // Kept where the file system keeps it, as by the system's own copy; it fails no copy.
        SetFileTime(m_to, nullptr, nullptr, &m_written);
        return FlushFileBuffers(m_to) ? CopyOutcome::Copied : TargetFailure(GetLastError());
    }

    const HANDLE m_from, m_to;
    const ULONGLONG m_expected;
    const FILETIME m_written;
    std::unique_ptr<char[]> m_buffer;
    CopyOutcome m_outcome = CopyOutcome::TargetFailed;
    FileDigest m_digest;
    // The error of a flush on the flush's thread; read once it has ended.
    DWORD m_flushError = ERROR_SUCCESS;
};

// Whether `target` is the very file `source` is (the same volume and file index), as when the
// disc's files were copied into the install root and the setup started from there.
bool IsSameFile(const BY_HANDLE_FILE_INFORMATION& source, const BY_HANDLE_FILE_INFORMATION& target) {
    return target.dwVolumeSerialNumber == source.dwVolumeSerialNumber &&
           target.nFileIndexHigh == source.nFileIndexHigh && target.nFileIndexLow == source.nFileIndexLow;
}

// Gives `name` in `folder` the attributes `attributes`, through a handle opened there.
void SetAttributesAt(const HeldFolder& folder, const std::string& name, DWORD attributes) {
    const FileHandle file = folder.OpenAttributes(name.c_str(), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (file) SetAttributesOf(file.get(), attributes);
}

// Puts the open `copy` in the place of `name` in `folder`, trying again while something holds the
// file there for a moment.
CopyOutcome Replace(HANDLE copy, const HeldFolder& folder, const std::string& name, void (*pump)()) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (folder.MoveHere(copy, name.c_str(), true)) return CopyOutcome::Copied;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return TargetFailure(error);
        if (GetTickCount() - start >= kReplaceWaitMs) return CopyOutcome::InUse;
        WaitPumping(nullptr, kReplaceRetryMs, pump);
    }
}
}  // namespace

CopyOutcome ReplaceWithCopy(const std::string& source, const HeldFolder& folder, const std::string& target,
                            void (*pump)(), FileDigest* digest) {
    const std::size_t separator = target.find_last_of('\\');
    if (separator == std::string::npos) return CopyOutcome::TargetFailed;
    const std::string name = target.substr(separator + 1);

    FileHandle from = NextFile().Take(source, pump);
    if (!from)
        from.reset(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!from || !GetFileInformationByHandle(from.get(), &info)) return CopyOutcome::SourceUnreadable;
    BY_HANDLE_FILE_INFORMATION there = {};
    {
        const FileHandle existing = folder.Open(name.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen);
        // A link put in the target's place would be replaced, but what it leads to read first.
        if (!existing && GetLastError() == kNotAsNamed) return CopyOutcome::TargetFailed;
        if (existing && GetFileInformationByHandle(existing.get(), &there)) {
            // Already in place: a copy would only fail to replace the file it reads.
            if (IsSameFile(info, there)) {
                if (digest) *digest = DigestOf(from.get());
                return CopyOutcome::Copied;
            }
            // The mark belongs to the file, which has other names than ours: it is not ours to clear.
            if ((there.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && there.nNumberOfLinks > 1)
                return CopyOutcome::TargetFailed;
        }
    }
    const DWORD old = there.dwFileAttributes;
    RemoveLeftovers(folder, target.substr(0, separator + 1));
    TemporaryFile copy(folder);
    if (!copy) return TargetFailure(copy.error());
    const ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    CopyJob job(from.get(), copy.handle(), size, info.ftLastWriteTime);
    const CopyOutcome written = job.Run(pump);
    if (written != CopyOutcome::Copied) return written;
    // The attributes are set while the copy is writable: Wine run by a user stores hidden and
    // system only on a file that the user may write.
    SetAttributesOf(copy.handle(), info.dwFileAttributes & kKeptAttributes);

    // Read-only is taken off the installed copy so that it can be replaced, as Windows replaces no
    // read-only file; what it was comes back if the replace fails.
    const bool readOnly = old & FILE_ATTRIBUTE_READONLY;
    if (readOnly) SetAttributesAt(folder, name, old & ~FILE_ATTRIBUTE_READONLY);
    const CopyOutcome replaced = Replace(copy.handle(), folder, name, pump);
    if (replaced != CopyOutcome::Copied) {
        if (readOnly) SetAttributesAt(folder, name, old);
        return replaced;
    }
    copy.Kept();
    if (digest) *digest = job.digest();
    return CopyOutcome::Copied;
}

void ReadAheadOf(const std::string& source) { NextFile().Start(source); }
