#pragma once
// What the in-process tests share: an application object that records message boxes, and
// waiting for a window state with a timeout.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/WinApp.h"
#include "tests/support/Files.h"

struct RecordedBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

class CTestApp : public CWinApp {
public:
    // Answers every box with `answer`, after running `onBox` (which may look at windows).
    int DoMessageBox(HWND owner, const std::string& text, const std::string& caption,
                     UINT type) override;

    std::vector<RecordedBox> boxes;
    int answer = IDOK;
    std::function<void()> onBox;
};

CTestApp& TestApp();

// Dispatches this thread's messages until `done` holds; false after `timeoutMs`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// A directory of its own under the temporary folder, emptied first, without a trailing
// separator; removed again by RemoveTree.
std::string FreshTempDir(const std::string& name);

// A message-only window of a class of its own, registered once, whose messages go to `proc`:
// something for a test to post to and act on while the thread is inside the setup's code.
HWND MessageWindow(const char* className, WNDPROC proc);

// The texts of the boxes recorded so far.
std::vector<std::string> BoxTexts();
