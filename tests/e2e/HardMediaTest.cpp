// The wait notice on slow media: it answers throughout a copy from a disc at a CD's speed and
// through a read that stalls for seconds, as Windows expects of a window.

#include "tests/e2e/MediaScenario.h"

namespace {
using Texts = std::vector<std::string>;
using HardMedia = MediaScenario;

// What the notice answered while it was up.
struct Probes {
    int sent = 0;
    std::vector<int> unanswered;  // which of those sent found no answer
    DWORD ms = 0;                 // how long the notice was probed
    DWORD heldMs = 0;             // the longest the copy under way stood still meanwhile
};

// Sends the notice WM_NULL every 200 ms, each with a 1 s timeout (Windows calls a window hung
// when it has not answered for 5 s), until the panel or a box shows or the notice goes. Beside
// each, it looks at the copy under way in `folder`, if given: while a read stalls, its size holds.
Probes ProbeUntilTheNoticeGoes(const SetupProcess& setup, HWND notice, const std::string& folder = "") {
    Probes probes;
    const DWORD start = GetTickCount();
    ULONGLONG heldSize = 0;
    DWORD heldSince = start;
    while (IsWindow(notice) && Shown(notice) && !setup.Await(Visible(IsPanel), 0) &&
           !setup.Await(Visible(IsMessageBox), 0) && GetTickCount() - start < 4 * kTimeoutMs) {
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutA(notice, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
        if (!answered && IsWindow(notice) && Shown(notice)) probes.unanswered.push_back(probes.sent);
        ++probes.sent;
        if (!folder.empty()) {
            const ULONGLONG size = CopyUnderWay(folder);
            const DWORD now = GetTickCount();
            if (size == 0 || size != heldSize) {
                heldSize = size;
                heldSince = now;
            } else if (now - heldSince > probes.heldMs) {
                probes.heldMs = now - heldSince;
            }
        }
        Sleep(200);
    }
    probes.ms = GetTickCount() - start;
    return probes;
}

TEST_F(HardMedia, TheNoticeAnswersThroughoutACopyFromADiscAtACdsSpeed) {
    REQUIRE_FIXTURE("K:", "a disc that reads at 7.8 MB/s");
    REQUIRE_FIXTURE("L:", "the files of that disc");
    LayOut(kSlowFiles);
    // About 5.4 s of reading at 52x.
    const std::string edition = Edition(ReadFile("D:\\Pimlo\\Pimlo.exe"), 40 << 20);
    Replace("L:\\Pimlo\\Pimlo.exe", edition);

    SetupProcess setup("K:\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, {"Pimlo"})) << setup.Describe();
    HWND notice = setup.Await(Visible(IsNotice));
    ASSERT_TRUE(notice) << setup.Describe();
    const Probes probes = ProbeUntilTheNoticeGoes(setup, notice);
    EXPECT_EQ(std::vector<int>{}, probes.unanswered) << "of " << probes.sent << " messages sent to the notice";
    // The copy takes seconds; had it not, nothing above would show.
    EXPECT_GE(probes.sent, 10) << "the copy ended too soon to tell";

    HWND panel = nullptr;
    EXPECT_EQ(Texts{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    EXPECT_TRUE(ReadFile(std::string(kInstallRoot) + "\\Pimlo\\Pimlo.exe") == edition);
}

// One read that takes 8 s, as a drive retrying a scratched sector: the notice answers throughout.
TEST_F(HardMedia, TheNoticeAnswersThroughAReadThatStallsForSeconds) {
    REQUIRE_FIXTURE("M:", "a disc whose reads stall");
    REQUIRE_FIXTURE("N:", "the files of that disc");
    LayOut(kStallingFiles);
    const std::string edition = Edition(ReadFile("D:\\Pimlo\\Pimlo.exe"), 12 << 20);
    Replace("N:\\Pimlo\\Pimlo.exe", edition);

    SetupProcess setup("M:\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, {"Pimlo"})) << setup.Describe();
    HWND notice = setup.Await(Visible(IsNotice));
    ASSERT_TRUE(notice) << setup.Describe();
    // The stall is seen where it is, in the copy, not in how long the notice was up: on a busy
    // machine the notice may be found only after the read has begun to stall.
    const Probes probes = ProbeUntilTheNoticeGoes(setup, notice, kInstallRoot + "\\Pimlo");
    EXPECT_EQ(std::vector<int>{}, probes.unanswered) << "of " << probes.sent << " messages sent to the notice";
    EXPECT_GE(probes.heldMs, 5000u) << "no read was seen to stall for longer than Windows waits for a hung window, in "
                                    << probes.ms << " ms of probing";

    HWND panel = nullptr;
    EXPECT_EQ(Texts{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));
    EXPECT_TRUE(ReadFile(kInstallRoot + "\\Pimlo\\Pimlo.exe") == edition);
}
}  // namespace
