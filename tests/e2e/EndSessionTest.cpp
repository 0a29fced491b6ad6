// A logoff or a restart asked for while the setup works: the system sends each top-level window
// WM_QUERYENDSESSION, and one that answers FALSE keeps the session.

#include "tests/e2e/Scenario.h"

namespace {
using EndSession = Scenario;

// What `w` answers; -1 when it gives no answer within 5 s (or has gone).
LRESULT QueryEndSession(HWND w) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(w, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF), SMTO_NORMAL, 5000,
                             &answer))
        return -1;
    return static_cast<LRESULT>(answer);
}

TEST_F(EndSession, IsRefusedByTheNoticeWhileTheRunWorksAndAllowedAtThePanel) {
    // A title that takes a while to copy, and one the medium lacks: its box keeps the run, and
    // the notice, there until it is answered.
    CopyTree("D:\\", "F:\\");
    ASSERT_TRUE(Pad("F:\\Pimlo\\Pimlo.exe", 256));
    RemoveTree("F:\\Nessa");
    SetupProcess setup("F:\\SETUP.EXE");
    HWND selection = Select(setup, TitleFolders());
    ASSERT_TRUE(selection) << setup.Describe();
    HWND notice = setup.Await(Visible(IsNotice));
    ASSERT_TRUE(notice) << setup.Describe();
    const std::string folder = kInstallRoot + "\\Pimlo", program = folder + "\\Pimlo.exe";
    ASSERT_TRUE(PollUntil([&] { return Exists(folder); })) << "the copy did not start: " << setup.Describe();

    // Asked again and again from the middle of the copy (the program is not in its place before
    // the copy ends) until the failure is told.
    std::vector<LRESULT> answers;
    int askedDuringTheCopy = 0;
    HWND box = nullptr;
    while (!(box = setup.Await(Visible(IsMessageBox), 0)) && !setup.Await(Visible(IsPanel), 0)) {
        if (!Exists(program)) ++askedDuringTheCopy;
        answers.push_back(QueryEndSession(notice));
    }
    EXPECT_GE(askedDuringTheCopy, 1) << "the copy was over before the notice was asked";
    EXPECT_EQ(std::vector<LRESULT>(answers.size(), FALSE), answers) << "-1: no answer within 5 s";
    ASSERT_TRUE(box) << setup.Describe();
    EXPECT_EQ(FALSE, QueryEndSession(notice)) << "with a failure told, the run still works";

    HWND panel = nullptr;
    const std::vector<std::string> told = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << setup.Describe();
    // The run's work is over: the panel and the selection behind it let the session end.
    EXPECT_EQ(TRUE, QueryEndSession(panel));
    EXPECT_EQ(TRUE, QueryEndSession(selection));
    EXPECT_TRUE(QuitAndEnd(setup, panel));
}
}  // namespace
