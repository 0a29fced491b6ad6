// Media that misbehave as real ones do: a disk that fills up, a scratched disc whose reads fail,
// a disc read at a CD's speed. Each is a real volume or a FUSE view that only root can mount
// (tools/fixtures.sh); the drives are those tools/wine-session.sh maps when they are there.

#include <cstdlib>

#include "tests/e2e/Scenario.h"

namespace {
using Texts = std::vector<std::string>;

// Skips the case, saying why, when root has not prepared the drive it needs. Where nothing may be
// skipped (SETUP_TESTS_NO_SKIP set, as CI sets it), that is a failure instead.
#define REQUIRE_FIXTURE(drive, what)                                                               \
    do {                                                                                           \
        if (Exists(drive "\\")) break;                                                             \
        const std::string why = drive " (" what ") is not there: root prepares it with "           \
                                "tools/fixtures.sh, which tools/test.sh runs when run as root";    \
        if (getenv("SETUP_TESTS_NO_SKIP")) FAIL() << why;                                          \
        GTEST_SKIP() << why;                                                                       \
    } while (false)

constexpr const char* kSmallVolume = "H:";     // 8 MiB
constexpr const char* kScratchedDisc = "I:";   // reads fail past 2,000,000 bytes
constexpr const char* kScratchedFiles = "J:";  // what I: shows, writable
constexpr const char* kSlowDisc = "K:";        // 7.8 MB/s
constexpr const char* kSlowFiles = "L:";       // what K: shows, writable

// A new edition of a title: the sample program with bytes appended, `size` in all. A program
// with such an overlay still runs.
std::string Edition(const std::string& program, std::size_t size) {
    std::string edition = program;
    const std::string filler = "second edition ";
    while (edition.size() < size) edition += filler;
    edition.resize(size);
    return edition;
}

// Writes over a file the medium's copy left read-only.
void Replace(const std::string& path, const std::string& content) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFile(path, content);
}

void EmptyDrive(const std::string& drive) {
    for (const std::string& name : ListFolder(drive)) RemoveTree(drive + "\\" + name);
}

class HardMedia : public Scenario {
protected:
    void TearDown() override {
        Scenario::TearDown();
        for (const char* drive : {kSmallVolume, kScratchedFiles, kSlowFiles})
            if (Exists(std::string(drive) + "\\")) EmptyDrive(drive);
    }

    // Runs the setup from `exe` with every title, answers every box, quits the panel, and
    // returns the texts of the boxes.
    Texts Run(const std::string& exe) {
        SetupProcess setup(exe);
        EXPECT_TRUE(Select(setup, true, true, true)) << setup.Describe();
        HWND panel = nullptr;
        const Texts seen = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
        EXPECT_TRUE(panel) << setup.Describe();
        if (panel) {
            EXPECT_TRUE(QuitAndEnd(setup, panel));
        }
        return seen;
    }

    // Lays out a copy of the sample medium at `drive`.
    static void LayOut(const std::string& drive) {
        EmptyDrive(drive);
        CopyTree("D:\\", drive + "\\");
    }
};

TEST_F(HardMedia, AFullDiskKeepsTheInstalledProgramAndWithRoomAgainTheNewEditionInstalls) {
    REQUIRE_FIXTURE("H:", "a volume of 8 MiB");
    EmptyDrive(kSmallVolume);
    const std::string root = std::string(kSmallVolume) + "\\Program Files\\Quenvik\\";
    const std::string program = root + "Pimlo\\Pimlo.exe";
    SetProgramFilesValue("H:\\Program Files");
    // Room that can be given back later, more than the new edition takes beyond the old one.
    const std::string filler = std::string(kSmallVolume) + "\\filler";
    WriteFile(filler, std::string(1 << 20, 'f'));
    CopyTree("D:\\", "F:\\");

    ASSERT_EQ(Texts{}, Run("F:\\SETUP.EXE"));
    const std::string old = ReadFile(program);
    ASSERT_EQ(ReadFile("D:\\Pimlo\\Pimlo.exe"), old);

    // The new edition does not fit, not even in the room the old copy takes.
    ULARGE_INTEGER free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA("H:\\", &free, nullptr, nullptr));
    const std::size_t size = static_cast<std::size_t>(free.QuadPart) + old.size() + (256 << 10);
    const std::string edition = Edition(old, size);
    Replace("F:\\Pimlo\\Pimlo.exe", edition);

    EXPECT_EQ(Texts{CopyFailed(title[0])}, Run("F:\\SETUP.EXE"));
    EXPECT_TRUE(ReadFile(program) == old) << "the installed program was not kept: " << ReadFile(program).size()
                                          << " bytes where " << old.size() << " stood";
    EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(root + "Pimlo"));
    EXPECT_EQ((Texts{"Nessa", "Pimlo", "UNINST.EXE", "Zig2"}), ListFolder(root.substr(0, root.size() - 1)));
    EXPECT_EQ((Texts{"Program Files", "filler"}), ListFolder(kSmallVolume));

    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    EXPECT_EQ(Texts{}, Run("F:\\SETUP.EXE"));
    EXPECT_TRUE(ReadFile(program) == edition) << "the new edition was not installed: " << ReadFile(program).size()
                                              << " bytes of " << edition.size();
    EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(root + "Pimlo"));
}

TEST_F(HardMedia, AReadErrorKeepsTheInstalledProgramAndIsToldOnce) {
    REQUIRE_FIXTURE("I:", "a disc whose reads fail past 2 MB");
    REQUIRE_FIXTURE("J:", "the files of that disc");
    LayOut(kScratchedFiles);
    const std::string root = std::string(kInstallRoot) + "\\";
    const std::string program = root + "Pimlo\\Pimlo.exe";
    // Everything on the disc reads well below 2 MB: a first run from it installs.
    ASSERT_EQ(Texts{}, Run("I:\\SETUP.EXE"));
    const std::string old = ReadFile(program);
    ASSERT_EQ(ReadFile("D:\\Pimlo\\Pimlo.exe"), old);

    Replace("J:\\Pimlo\\Pimlo.exe", Edition(old, 4 << 20));
    EXPECT_EQ(Texts{CopyFailed(title[0])}, Run("I:\\SETUP.EXE"));
    EXPECT_TRUE(ReadFile(program) == old) << "the installed program was not kept: " << ReadFile(program).size()
                                          << " bytes where " << old.size() << " stood";
    EXPECT_EQ((Texts{"Pimlo.exe", "Pimlo.ico"}), ListFolder(root + "Pimlo"));
    EXPECT_EQ((Texts{"Nessa", "Pimlo", "UNINST.EXE", "Zig2"}), ListFolder(kInstallRoot));
}

TEST_F(HardMedia, TheNoticeAnswersThroughoutACopyFromADiscAtACdsSpeed) {
    REQUIRE_FIXTURE("K:", "a disc that reads at 7.8 MB/s");
    REQUIRE_FIXTURE("L:", "the files of that disc");
    LayOut(kSlowFiles);
    // About 5.4 s of reading at 52x.
    const std::string edition = Edition(ReadFile("D:\\Pimlo\\Pimlo.exe"), 40 << 20);
    Replace("L:\\Pimlo\\Pimlo.exe", edition);

    SetupProcess setup("K:\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, true, false, false)) << setup.Describe();
    HWND notice = setup.Await(Visible(IsNotice));
    ASSERT_TRUE(notice) << setup.Describe();
    // Windows calls a window hung when it has not answered for 5 s; a second is plenty.
    int sent = 0;
    std::vector<int> unanswered;
    while (IsWindow(notice) && Shown(notice) && !setup.Await(Visible(IsPanel), 0)) {
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutA(notice, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
        if (!answered && IsWindow(notice) && Shown(notice)) unanswered.push_back(sent);
        ++sent;
        Sleep(200);
    }
    EXPECT_EQ(std::vector<int>{}, unanswered) << "of " << sent << " messages sent to the notice";
    // The copy takes seconds; had it not, nothing above would show.
    EXPECT_GE(sent, 10) << "the copy ended too soon to tell";

    HWND panel = nullptr;
    EXPECT_EQ(Texts{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    EXPECT_TRUE(ReadFile(std::string(kInstallRoot) + "\\Pimlo\\Pimlo.exe") == edition);
}
}  // namespace
