#pragma once
// Media that misbehave as real ones do: a disk that fills up, a scratched disc whose reads fail,
// a disc read at a CD's speed, one whose drive stalls on a read. Each is a real volume or a FUSE
// view that only root can mount (tools/fixtures.sh); the drives are those tools/wine-session.sh
// maps when they are there.

#include <string>

#include "tests/e2e/Scenario.h"
#include "tests/support/Fixtures.h"

// A new edition of a title: the sample program with bytes appended, `size` in all. A program
// with such an overlay still runs.
inline std::string Edition(const std::string& program, std::size_t size) {
    std::string edition = program;
    const std::string filler = "second edition ";
    while (edition.size() < size) edition += filler;
    edition.resize(size);
    return edition;
}

// Writes over a file the medium's copy left read-only.
inline void Replace(const std::string& path, const std::string& content) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFile(path, content);
}

inline void EmptyDrive(const std::string& drive) {
    for (const std::string& name : ListFolder(drive)) RemoveTree(drive + "\\" + name);
}

// The size of the copy under way in `folder` (a file named as the setup names its copies), or 0.
inline ULONGLONG CopyUnderWay(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\~???.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FindClose(find);
    return (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

// Each case leaves the writable drives empty.
class MediaScenario : public Scenario {
protected:
    void TearDown() override {
        Scenario::TearDown();
        for (const char* drive : {kSmallVolume, kScratchedFiles, kSlowFiles, kStallingFiles})
            if (Exists(std::string(drive) + "\\")) EmptyDrive(drive);
    }

    // Lays out a copy of the sample medium at `drive`.
    static void LayOut(const std::string& drive) {
        EmptyDrive(drive);
        CopyTree("D:\\", drive + "\\");
    }
};
