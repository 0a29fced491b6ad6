// Times the setup against the floor from outside, through their windows. Prints one line per
// measurement: "NAME VALUE", values in milliseconds or bytes. Timed figures come as the median
// and as the mean of the fastest third of the runs ("_fast"): on a shared machine noise only adds.
//   bench_driver startup RUNS SETUP FLOOR   process start to first window shown, interleaved
//   bench_driver install RUNS SETUP          OK pressed to launch panel shown, all titles, and
//                                            the copying of the titles' programs within it
//   bench_driver memory SETUP FLOOR...       private bytes and working set of a whole run of the
//                                            setup (sampled), then of each floor at rest
//   bench_driver copyfile FOLDER FILE...     CopyFileA of each file into FOLDER, once, each with
//                                            the SHA-256 of as many bytes hashed from memory: the
//                                            floor of a copy that records a hash of its bytes
//   bench_driver copyflush FOLDER FILE...    the same, each copy followed by FlushFileBuffers of
//                                            it: the floor of a copy that survives a power cut
//   bench_driver removal RUNS SETUP          in each round, all titles installed by SETUP, then
//                                            the quiet removal of the first title by the
//                                            installed remover, start to exit; then its files put
//                                            back and each read whole, hashed as the remover
//                                            hashes and deleted: the floor of a removal that
//                                            checks the bytes of what it deletes
// Private bytes are PagefileUsage, which Wine fills with the process's resident anonymous
// memory (PrivateUsage stays 0) and Windows with its commit charge.
#include <windows.h>
#include <psapi.h>
#include <wincrypt.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "install/Catalogue.h"
#include "platform/Handles.h"
#include "platform/Sha256.h"
#include "res/resource.h"
#include "tests/e2e/Driver.h"

namespace {
double Now() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return 1000.0 * t.QuadPart / f.QuadPart;
}

bool AnyShown(const SetupProcess& p) {
    for (HWND w : p.Windows())
        if (Shown(w)) return true;
    return false;
}

// Spins rather than sleeps: the times measured are a few tens of milliseconds.
bool SpinUntil(const std::function<bool()>& done) {
    const double end = Now() + kTimeoutMs;
    while (!done())
        if (Now() > end) return false;
    return true;
}

double StartToShown(const std::string& exe) {
    const double t0 = Now();
    SetupProcess p(exe);
    if (!SpinUntil([&] { return AnyShown(p); })) return -1;
    const double t1 = Now();
    for (HWND w : p.Windows()) Click(w, IDCANCEL);
    p.AwaitExit();
    return t1 - t0;
}

// Where the setup installs: the run may have moved the program files folder to another drive.
std::string ProgramFilesDir() {
    RegKey key;
    char value[MAX_PATH] = "C:\\Program Files";
    DWORD size = sizeof value - 1;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ,
                      key.put()) == ERROR_SUCCESS)
        RegQueryValueExA(key.get(), "ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    return value;
}

void CleanInstall() {
    RemoveTree(ProgramFilesDir() + "\\" + paths::kMakerFolder);
    RemoveTree(ProgramsFolder() + "\\" + paths::kMakerFolder);
}

struct ProcessTraits {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { CloseHandle(h); }
};
using ProcessHandle = UniqueHandle<HANDLE, ProcessTraits>;

struct Memory {
    SIZE_T privateBytes = 0;    // the largest sampled
    SIZE_T peakWorkingSet = 0;  // as the system keeps it
};

// The process that window `w` belongs to, opened to read its counters.
HANDLE OpenProcessOf(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
}

PROCESS_MEMORY_COUNTERS CountersOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS c = {};
    c.cb = sizeof c;
    if (!GetProcessMemoryInfo(process, &c, sizeof c)) c = {};
    return c;
}

// The largest private bytes of the process whose window `w` is, sampled every 2 ms until
// stopped: Wine gives the current figure as the peak. Sampling goes through the wineserver, so
// it is kept out of the timed runs.
class MemorySampler {
public:
    explicit MemorySampler(HWND w) : m_process(OpenProcessOf(w)), m_thread([this] { Run(); }) {}
    ~MemorySampler() { Stop(); }
    MemorySampler(const MemorySampler&) = delete;
    MemorySampler& operator=(const MemorySampler&) = delete;

    Memory Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        Sample();
        return {m_private, CountersOf(m_process.get()).PeakWorkingSetSize};
    }

private:
    void Sample() { m_private = std::max(m_private, CountersOf(m_process.get()).PagefileUsage); }
    void Run() {
        while (!m_stop) {
            Sample();
            Sleep(2);
        }
    }

    ProcessHandle m_process;
    std::atomic<bool> m_stop{false};
    SIZE_T m_private = 0;
    std::thread m_thread;
};

struct Times {
    double okToPanel = 0;
    // For each title, from its folder made to its program in place, summed: the copying of the
    // programs alone, with nothing else of the run in it.
    double programs = 0;
};

bool AwaitFile(const std::string& path) {
    return SpinUntil([&] { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Runs the setup through a full installation; gives its times and its memory, each where asked.
bool FullRun(const std::string& exe, Times* times, Memory* memory) {
    CleanInstall();
    SetupProcess p(exe);
    HWND selection = p.Await(Visible(IsSelection));
    if (!selection) return false;
    std::unique_ptr<MemorySampler> sampler;
    if (memory) sampler = std::make_unique<MemorySampler>(selection);
    // A title's folder is made just before its program is copied, and the program is copied
    // beside its place and moved there whole. Waiting for them through the file system, which
    // needs no server call, keeps the wait from slowing the copies it times; the demo's
    // shortcut is the run's last piece of work.
    const std::string root = ProgramFilesDir() + "\\" + paths::kMakerFolder + "\\";
    double programs = 0;
    const double t0 = Now();
    Click(selection, IDOK);
    for (int i = 0; i < kTitleCount; ++i) {
        const std::string folder = root + kCatalogue[i].folder;
        if (!AwaitFile(folder)) return false;
        const double made = Now();
        if (!AwaitFile(folder + "\\" + kCatalogue[i].folder + paths::kProgramExt)) return false;
        programs += Now() - made;
    }
    if (!AwaitFile(ProgramsFolder() + "\\" + paths::kMakerFolder + "\\Demo\\Demo.lnk")) return false;
    HWND panel = nullptr;
    if (!SpinUntil([&] {
            for (HWND w : p.Windows())
                if (IsPanel(w) && Shown(w)) return (panel = w) != nullptr;
            return false;
        }))
        return false;
    if (times) *times = {Now() - t0, programs};
    Click(panel, IDCANCEL);
    HWND hint = p.Await(Visible(IsMessageBox));
    if (!hint) return false;
    if (sampler) *memory = sampler->Stop();
    Click(hint, IDOK);
    return p.AwaitExit();
}

// Runs a floor program until its window is shown and drawn, and gives its memory then.
bool FloorAtRest(const std::string& exe, Memory* memory) {
    SetupProcess floor(exe);
    if (!SpinUntil([&] { return AnyShown(floor); })) return false;
    // Shown is not yet drawn: the surface the window is drawn on comes with the first paint.
    floor.AwaitIdle();
    const std::vector<HWND> windows = floor.Windows();
    if (windows.empty()) return false;
    const ProcessHandle process(OpenProcessOf(windows.front()));
    const PROCESS_MEMORY_COUNTERS c = CountersOf(process.get());
    *memory = {c.PagefileUsage, c.PeakWorkingSetSize};
    for (HWND w : windows) Click(w, IDCANCEL);
    return floor.AwaitExit();
}

bool PrintMemory(const char* who, const Memory& m) {
    // A counter that could not be read would pass for the smallest.
    if (!m.privateBytes || !m.peakWorkingSet) return fprintf(stderr, "no memory counters for the %s\n", who), false;
    printf("private_%s_bytes %lu\npeak_ws_%s_bytes %lu\n", who, static_cast<unsigned long>(m.privateBytes), who,
           static_cast<unsigned long>(m.peakWorkingSet));
    return true;
}

// The floor of a removal: each file read whole in pieces of 1 MiB and hashed as the remover
// hashes (platform/Sha256.h), then deleted.
bool HashAndDelete(const std::vector<std::string>& files) {
    constexpr DWORD kPiece = 1024 * 1024;
    std::unique_ptr<BYTE[]> piece(new BYTE[kPiece]);
    bool done = true;
    for (const std::string& path : files) {
        const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        Sha256 hash;
        ULONGLONG total = 0;
        done = done && file && hash;
        for (DWORD read = 1; done && read; total += read) {
            done = ReadFile(file.get(), piece.get(), kPiece, &read, nullptr) != FALSE;
            if (done) hash.Add(piece.get(), read);
        }
        done = done && hash.Finish(total).known;
    }
    return done;
}

// What recording a copy's bytes costs at the least: the SHA-256 of as many bytes, hashed from
// memory as the setup hashes what it writes (platform/Sha256.h), with no read of its own.
bool HashFromMemory(ULONGLONG bytes) {
    constexpr DWORD kPiece = 128 * 1024;
    std::unique_ptr<BYTE[]> piece(new BYTE[kPiece]());
    Sha256 hash;
    if (!hash) return false;
    for (ULONGLONG left = bytes; left;) {
        const DWORD n = left < kPiece ? static_cast<DWORD>(left) : kPiece;
        hash.Add(piece.get(), n);
        left -= n;
    }
    return hash.Finish(bytes).known;
}

// Runs `commandLine` and waits for its end; its time in milliseconds, or -1 when it failed.
double TimedRun(std::string commandLine) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const double t0 = Now();
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &si, &pi)) return -1;
    CloseHandle(pi.hThread);
    const ProcessHandle process(pi.hProcess);
    DWORD code = 1;
    if (WaitForSingleObject(process.get(), 300000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.get(), &code) ||
        code != 0)
        return -1;
    return Now() - t0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double FastestThird(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = (v.size() + 2) / 3;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += v[i];
    return n ? sum / n : 0;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "startup" && argc == 5) {
        const int runs = atoi(argv[2]);
        std::vector<double> setup, floor;
        for (int i = 0; i < runs; ++i) {
            setup.push_back(StartToShown(argv[3]));
            floor.push_back(StartToShown(argv[4]));
            // A run that showed no window would pass for the fastest.
            if (setup.back() < 0 || floor.back() < 0) return fprintf(stderr, "no window shown\n"), 1;
        }
        printf("startup_setup_ms %.1f\nstartup_floor_ms %.1f\n", Median(setup), Median(floor));
        printf("startup_setup_fast_ms %.1f\nstartup_floor_fast_ms %.1f\n", FastestThird(setup),
               FastestThird(floor));
        return 0;
    }
    if (mode == "install" && argc == 4) {
        std::vector<double> panel, programs;
        for (int i = 0; i < atoi(argv[2]); ++i) {
            Times t;
            if (!FullRun(argv[3], &t, nullptr)) return fprintf(stderr, "run failed\n"), 1;
            panel.push_back(t.okToPanel);
            programs.push_back(t.programs);
        }
        CleanInstall();
        printf("ok_to_panel_ms %.1f\nok_to_panel_fast_ms %.1f\n", Median(panel), FastestThird(panel));
        printf("programs_ms %.1f\nprograms_fast_ms %.1f\n", Median(programs), FastestThird(programs));
        return 0;
    }
    if (mode == "memory" && argc >= 4) {
        Memory setup;
        if (!FullRun(argv[2], nullptr, &setup)) return fprintf(stderr, "run failed\n"), 1;
        CleanInstall();
        if (!PrintMemory("setup", setup)) return 1;
        for (int i = 3; i < argc; ++i) {
            Memory floor;
            if (!FloorAtRest(argv[i], &floor)) return fprintf(stderr, "%s did not run\n", argv[i]), 1;
            if (!PrintMemory(("floor" + std::to_string(i - 2)).c_str(), floor)) return 1;
        }
        return 0;
    }
    if ((mode == "copyfile" || mode == "copyflush") && argc >= 4) {
        const bool flush = mode == "copyflush";
        const std::string folder = argv[2];
        CreateDirectoryA(folder.c_str(), nullptr);
        std::vector<std::string> targets;
        for (int i = 3; i < argc; ++i) {
            std::string name = argv[i];
            name.erase(0, name.find_last_of('\\') + 1);
            targets.push_back(folder + "\\" + name);
            DeleteFileA(targets.back().c_str());
        }
        const double t0 = Now();
        for (int i = 3; i < argc; ++i) {
            if (!CopyFileA(argv[i], targets[i - 3].c_str(), FALSE))
                return fprintf(stderr, "CopyFileA failed for %s: %lu\n", argv[i], GetLastError()), 1;
            WIN32_FILE_ATTRIBUTE_DATA copied;
            if (!GetFileAttributesExA(targets[i - 3].c_str(), GetFileExInfoStandard, &copied) ||
                !HashFromMemory((static_cast<ULONGLONG>(copied.nFileSizeHigh) << 32) | copied.nFileSizeLow))
                return fprintf(stderr, "hashing as many bytes as %s failed\n", argv[i]), 1;
            if (!flush) continue;
            const FileHandle copy(CreateFileA(targets[i - 3].c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (!copy || !FlushFileBuffers(copy.get()))
                return fprintf(stderr, "FlushFileBuffers failed for %s: %lu\n", targets[i - 3].c_str(), GetLastError()), 1;
        }
        printf("copyfile_ms %.1f\n", Now() - t0);
        for (const std::string& t : targets) DeleteFileA(t.c_str());
        return 0;
    }
    if (mode == "removal" && argc == 4) {
        const std::string setup = argv[3];
        const std::string medium = setup.substr(0, setup.find_last_of('\\') + 1);
        const std::string title = kCatalogue[0].folder;
        const std::string root = ProgramFilesDir() + "\\" + paths::kMakerFolder + "\\";
        const std::string inTitle = title + "\\" + title;
        const std::vector<std::string> files = {root + inTitle + paths::kProgramExt, root + inTitle + paths::kIconExt};
        std::vector<double> removals, floors, ratios;
        for (int i = 0; i < atoi(argv[2]); ++i) {
            if (!FullRun(setup, nullptr, nullptr)) return fprintf(stderr, "run failed\n"), 1;
            removals.push_back(TimedRun("\"" + root + paths::kRemoverFile + "\" /quiet " + title));
            if (removals.back() < 0 || GetFileAttributesA(files[0].c_str()) != INVALID_FILE_ATTRIBUTES)
                return fprintf(stderr, "the removal failed\n"), 1;
            // The same bytes in the same place, put back outside the time.
            CreateDirectoryA((root + title).c_str(), nullptr);
            if (!CopyFileA((medium + inTitle + paths::kProgramExt).c_str(), files[0].c_str(), FALSE) ||
                !CopyFileA((medium + inTitle + paths::kIconExt).c_str(), files[1].c_str(), FALSE))
                return fprintf(stderr, "the files could not be put back\n"), 1;
            const double t0 = Now();
            if (!HashAndDelete(files)) return fprintf(stderr, "the floor failed: %lu\n", GetLastError()), 1;
            floors.push_back(Now() - t0);
            ratios.push_back(removals.back() / floors.back());
        }
        CleanInstall();
        printf("removal_ms %.1f\nremoval_fast_ms %.1f\n", Median(removals), FastestThird(removals));
        printf("hashdelete_ms %.1f\nhashdelete_fast_ms %.1f\n", Median(floors), FastestThird(floors));
        printf("removal_ratio %.3f\n", Median(ratios));
        return 0;
    }
    fprintf(stderr, "usage: bench_driver startup RUNS SETUP FLOOR | install RUNS SETUP | memory SETUP FLOOR..."
                    " | copyfile FOLDER FILE... | copyflush FOLDER FILE... | removal RUNS SETUP\n");
    return 2;
}
