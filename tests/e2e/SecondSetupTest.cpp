// A second SETUP.EXE started while one runs, as an impatient double click on the disc gives.

#include <algorithm>
#include <fstream>

#include "tests/e2e/Scenario.h"

namespace {
// Whether two files hold the same bytes, read a piece at a time: a padded title is too big to
// hold twice in a 32-bit test.
bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    while (x && y) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    }
    return x.eof() && y.eof();
}

// A window of the test's own with the setup's caption, in front when the second setup starts:
// the second must not take it for the first one's.
class Decoy {
public:
    Decoy()
        : m_hwnd(CreateWindowExA(0, "#32770", "Tolvane Software", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10,
                                 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}
    ~Decoy() { DestroyWindow(m_hwnd); }
    Decoy(const Decoy&) = delete;
    Decoy& operator=(const Decoy&) = delete;
    HWND get() const { return m_hwnd; }

    // Polls `done`, answering what the system sends the decoy meanwhile.
    bool PollUntil(const std::function<bool()>& done, DWORD timeoutMs = kTimeoutMs) const {
        return ::PollUntil(
            [&] {
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
                return done();
            },
            timeoutMs);
    }

private:
    HWND m_hwnd;
};

enum class When { AtTheSelection, DuringTheRun, AtThePanel };
struct SecondCase {
    const char* name;
    When when;
};
class SecondSetup : public Scenario, public testing::WithParamInterface<SecondCase> {};

// The window the first setup works in at that moment.
bool IsWorkedIn(HWND w, When when) {
    return Shown(w) && (when == When::AtTheSelection ? IsSelection(w) : when == When::DuringTheRun ? IsNotice(w)
                                                                                                  : IsPanel(w));
}

TEST_P(SecondSetup, EndsAtOnceBringsTheFirstForwardAndTheFirstCompletesWithNoBox) {
    const When when = GetParam().when;
    std::string exe = "D:\\SETUP.EXE";
    if (when == When::DuringTheRun) {
        // A title large enough that the run is still copying when it is held still.
        CopyTree("D:\\", "F:\\");
        ASSERT_TRUE(Pad("F:\\Pimlo\\Pimlo.exe", 256));
        exe = "F:\\SETUP.EXE";
    }
    SetupProcess first(exe);
    HWND selection = first.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << first.Describe();
    if (when != When::AtTheSelection) {
        ASSERT_TRUE(Select(first, TitleFolders())) << first.Describe();
    }
    HWND worked = first.Await([&](HWND w) { return IsWorkedIn(w, when); });
    ASSERT_TRUE(worked) << first.Describe();
    if (when == When::DuringTheRun) {
        ASSERT_TRUE(PollUntil([&] { return Exists(kInstallRoot + "\\Pimlo"); })) << "the copy did not start";
    }

    // Held still with that window in front (asked again until it is): the first can then neither
    // move on past it nor bring anything forward itself, so only the second can give it back the
    // foreground that the decoy takes.
    ASSERT_TRUE(PollUntil([&] {
        first.Suspend();
        if (Shown(worked) && InForeground(worked)) return true;
        first.Resume();
        return false;
    })) << "the first setup's window was never in front: "
        << first.Describe();
    Decoy decoy;
    SetForegroundWindow(decoy.get());
    const bool decoyInFront = decoy.PollUntil([&] { return InForeground(decoy.get()); });
    const bool installedBefore = Exists(kInstallRoot);
    SetupProcess second(exe);
    const bool secondEnded = second.AwaitExit();
    const bool secondShowedNothing = second.Windows().empty();
    const bool firstInFront = decoy.PollUntil([&] { return InForeground(worked); });
    const HWND front = GetForegroundWindow();
    first.Resume();
    ASSERT_TRUE(decoy.get());
    ASSERT_TRUE(decoyInFront) << "the decoy did not come to the front";
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(secondEnded) << "the second setup still runs: " << second.Describe();
    EXPECT_TRUE(secondShowedNothing) << second.Describe();
    EXPECT_TRUE(firstInFront) << "the first setup's window is not in front; the foreground is "
                              << (front == decoy.get() ? "the decoy" : "\"" + Text(front) + "\"");
    EXPECT_FALSE(InForeground(decoy.get()));
    if (when == When::AtTheSelection) {
        EXPECT_FALSE(installedBefore || Exists(kInstallRoot)) << "something was installed before OK";
        EXPECT_FALSE(Exists(menu)) << "a Start-menu folder was made before OK";
        ASSERT_TRUE(Select(first, TitleFolders())) << first.Describe();
    }

    HWND panel = nullptr;
    const std::vector<std::string> boxes = AnswerBoxesUntil(first, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << first.Describe();
    EXPECT_EQ(std::vector<std::string>{}, boxes);
    for (const std::string& f : TitleFolders())
        for (const char* ext : {".exe", ".ico"}) {
            const std::string name = f + "\\" + f + ext;
            EXPECT_TRUE(SameBytes(exe.substr(0, 3) + name, kInstallRoot + "\\" + name)) << name;
        }
    for (const std::string& f : TitleFolders()) EXPECT_TRUE(Exists(Link(f))) << Link(f);
    EXPECT_TRUE(Exists(DemoLink()));
    EXPECT_TRUE(QuitAndEnd(first, panel));
}

INSTANTIATE_TEST_SUITE_P(Started, SecondSetup,
                         testing::Values(SecondCase{"AtTheSelection", When::AtTheSelection},
                                         SecondCase{"DuringTheRun", When::DuringTheRun},
                                         SecondCase{"AtThePanel", When::AtThePanel}),
                         [](const testing::TestParamInfo<SecondCase>& info) { return std::string(info.param.name); });

// The first setup's selection, minimised by the user, comes back when the disc is started again.
class SecondStart : public Scenario {};

TEST_F(SecondStart, RestoresTheFirstSetupsMinimisedSelection) {
    SetupProcess first;
    HWND selection = first.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << first.Describe();
    // Asked again until it holds: a dialog still settling in may show itself once more.
    first.AwaitIdle();
    ASSERT_TRUE(PollUntil([&] {
        if (!IsIconic(selection)) ShowWindowAsync(selection, SW_MINIMIZE);
        return IsIconic(selection) != FALSE;
    })) << "the selection did not minimise";
    SetupProcess second;
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(second.AwaitExit()) << "the second setup still runs: " << second.Describe();
    EXPECT_TRUE(PollUntil([&] { return !IsIconic(selection); })) << "the first setup's selection stays minimised";
    Click(selection, IDCANCEL);
    EXPECT_TRUE(first.AwaitExit()) << first.Describe();
}
}  // namespace
