// Times the setup against the floor from outside, through their windows. Prints one line per
// measurement: "NAME VALUE", values in milliseconds or bytes. Timed figures come as the median
// and as the mean of the fastest third of the runs ("_fast"): on a shared machine noise only adds.
//   bench_driver startup RUNS SETUP FLOOR   process start to first window shown, interleaved
//   bench_driver install RUNS SETUP          OK pressed to launch panel shown, all titles
//   bench_driver memory SETUP FLOOR          peak working set of a whole run of each
//   bench_driver copyfile FOLDER FILE...     bare CopyFileA of each file into FOLDER, once
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

void CleanInstall() {
    RemoveTree("C:\\Program Files\\Quenvik");
    RemoveTree(ProgramsFolder() + "\\Quenvik");
}

// Runs the setup through a full installation; gives the time from OK to the panel shown and
// the peak working set, each where asked.
bool FullRun(const std::string& exe, double* okToPanel, SIZE_T* peak) {
    CleanInstall();
    SetupProcess p(exe);
    HWND selection = p.Await(Visible(IsSelection));
    if (!selection) return false;
    const double t0 = Now();
    Click(selection, IDOK);
    // The demo's shortcut is the run's last piece of work. Waiting for it through the file
    // system, which needs no server call, keeps the wait from slowing the copies it times.
    const std::string lastFile = ProgramsFolder() + "\\Quenvik\\Demo\\Demo.lnk";
    if (!SpinUntil([&] { return GetFileAttributesA(lastFile.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        return false;
    HWND panel = nullptr;
    if (!SpinUntil([&] {
            for (HWND w : p.Windows())
                if (IsPanel(w) && Shown(w)) return (panel = w) != nullptr;
            return false;
        }))
        return false;
    if (okToPanel) *okToPanel = Now() - t0;
    Click(panel, IDCANCEL);
    HWND hint = p.Await(Visible(IsMessageBox));
    if (!hint) return false;
    if (peak) *peak = p.PeakWorkingSet();
    Click(hint, IDOK);
    return p.AwaitExit();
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
        std::vector<double> times;
        for (int i = 0; i < atoi(argv[2]); ++i) {
            double t = 0;
            if (!FullRun(argv[3], &t, nullptr)) return fprintf(stderr, "run failed\n"), 1;
            times.push_back(t);
        }
        CleanInstall();
        printf("ok_to_panel_ms %.1f\nok_to_panel_fast_ms %.1f\n", Median(times), FastestThird(times));
        return 0;
    }
    if (mode == "memory" && argc == 4) {
        SIZE_T setupPeak = 0;
        if (!FullRun(argv[2], nullptr, &setupPeak)) return fprintf(stderr, "run failed\n"), 1;
        CleanInstall();
        SetupProcess floor(argv[3]);
        SpinUntil([&] { return AnyShown(floor); });
        const SIZE_T floorPeak = floor.PeakWorkingSet();
        for (HWND w : floor.Windows()) Click(w, IDCANCEL);
        floor.AwaitExit();
        printf("peak_setup_bytes %lu\npeak_floor_bytes %lu\n", static_cast<unsigned long>(setupPeak),
               static_cast<unsigned long>(floorPeak));
        return 0;
    }
    if (mode == "copyfile" && argc >= 4) {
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
        for (int i = 3; i < argc; ++i)
            if (!CopyFileA(argv[i], targets[i - 3].c_str(), FALSE))
                return fprintf(stderr, "CopyFileA failed for %s: %lu\n", argv[i], GetLastError()), 1;
        printf("copyfile_ms %.1f\n", Now() - t0);
        for (const std::string& t : targets) DeleteFileA(t.c_str());
        return 0;
    }
    fprintf(stderr, "usage: bench_driver startup RUNS SETUP FLOOR | install RUNS SETUP | memory SETUP FLOOR"
                    " | copyfile FOLDER FILE...\n");
    return 2;
}
