#pragma once
// Drives SETUP.EXE from outside, as a person would: it starts the process, finds its windows by
// the controls they hold, reads their texts and clicks through posted messages. Every wait
// polls the state it waits for and gives up after a timeout.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Windows.h"

constexpr DWORD kTimeoutMs = 30000;

// A Unix locale, "ja_JP.UTF-8", as on a system of that language: Wine gives a process the code
// page of its Unix locale (932 for that one), which a process of the machine cannot set for a
// child, since the child inherits its Unix environment. A program to run under one is started
// from the host.
struct HostLocale {
    const char* name;
};

class SetupProcess {
public:
    // Starts `exe` with the root of its drive as current directory, as from a medium, or in `folder`.
    explicit SetupProcess(const std::string& exe = "D:\\SETUP.EXE", const std::string& folder = "");
    // The same by a wide path, for a folder whose name the code page cannot write.
    SetupProcess(const std::wstring& exe, const std::wstring& folder);
    // Starts `exe` with `arguments` (words without quotes or spaces) from the host under `locale`,
    // and takes the process up once it runs; started() is false when it is not seen in time.
    SetupProcess(const std::string& exe, const std::string& arguments, HostLocale locale);
    ~SetupProcess();
    SetupProcess(const SetupProcess&) = delete;
    SetupProcess& operator=(const SetupProcess&) = delete;

    bool started() const { return m_process != nullptr; }
    // Top-level dialog windows of the process, shown or hidden.
    std::vector<HWND> Windows() const;
    // The first window that satisfies `match`, or null after the timeout.
    HWND Await(const std::function<bool(HWND)>& match, DWORD timeoutMs = kTimeoutMs) const;
    bool AwaitExit(DWORD timeoutMs = kTimeoutMs) const;
    // The exit code once the setup has ended; STILL_ACTIVE before.
    DWORD ExitCode() const;
    bool Running() const;
    // Holds the setup where it is (for a picture of a passing state) and lets it go on. The hold
    // returns once the setup has stopped: the system suspends a thread at its own pace.
    void Suspend() const;
    void Resume() const { ResumeThread(m_thread); }
    // Largest working set the process has had so far, in bytes.
    SIZE_T PeakWorkingSet() const;
    // Until the setup waits for input with nothing left to do, such as painting.
    void AwaitIdle() const { WaitForInputIdle(m_process, 5000); }
    // What is on screen now, for failure messages.
    std::string Describe() const;

private:
    HANDLE m_process = nullptr;
    HANDLE m_thread = nullptr;
    DWORD m_pid = 0;
};

bool IsSelection(HWND w);
bool IsNotice(HWND w);
bool IsPanel(HWND w);
inline std::function<bool(HWND)> Visible(bool (*kind)(HWND)) {
    return [kind](HWND w) { return kind(w) && Shown(w); };
}

void Click(HWND dialog, int id);
// Closes a dialog as a person would: by its close box, or by Escape at the control `id`.
void CloseBy(HWND dialog, bool closeBox, int id);

// Presses Enter with the focus at control `id`, as after tabbing to it.
bool PressEnterAt(HWND dialog, int id);

// The keyboard alone: the control of `dialog`'s thread that has the focus; a key pressed and
// let go there once the focus is inside `dialog`; Tab pressed until the focus reaches control
// `id` (false if it never does).
HWND FocusOf(HWND dialog);
bool PressKey(HWND dialog, UINT key);
bool TabTo(HWND dialog, int id);

// Whether `w` is the window the user works in: the foreground window, which keys go to.
bool InForeground(HWND w);
// A key typed on the keyboard itself (SendInput), with Shift held down around it if asked, once
// `dialog` is the foreground window. Unlike a posted key, the dialog manager sees the Shift key.
bool TypeKey(HWND dialog, UINT key, bool shift = false);

// The screen at another size for a while, as when the user changes the display's resolution.
class ScreenSize {
public:
    ScreenSize(int width, int height);
    ~ScreenSize();
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
    bool changed() const { return m_changed; }

private:
    DEVMODEA m_saved{};
    bool m_changed = false;
};

// Runs `exe` with `arguments` from the host under `locale` until it ends: its exit code, or -1
// when it did not end within the timeout.
long RunUnderLocale(const std::string& exe, const std::string& arguments, HostLocale locale);

// Whether a process runs the program at `path`, a full path by its long name.
bool ProgramRuns(const std::wstring& path);

// Polls `done` until it holds or the timeout passes.
bool PollUntil(const std::function<bool()>& done, DWORD timeoutMs = kTimeoutMs);

// Answers message boxes with OK until `until` appears, and returns the texts answered.
// With `captions`, the caption of each box answered is added there.
std::vector<std::string> AnswerBoxesUntil(const SetupProcess& setup,
                                          const std::function<bool(HWND)>& until, HWND* found,
                                          std::vector<std::string>* captions = nullptr);

// Folders and files of the machine under test.
std::string ProgramsFolder();
// Takes write permission off every file and folder of the medium F:, as on a pressed CD, or
// gives it back so that a test can lay the medium out; true once that shows on the drive.
bool SetMediumWritable(bool writable);

// Makes the file at `path` longer by `mib` MiB of zeros, so that copying it takes a while; its
// read-only mark, from a copy of the medium, is taken off first. True once it has grown so.
bool Pad(const std::string& path, int mib);

// Lines the sample titles wrote when they started: name|module|command line|current folder|show command.
std::vector<std::string> LaunchRecord();
// Whether the launch record holds a start of `module`, the full path of the program that ran.
bool Launched(const std::string& module);
// The show command that start of `module` was given, or -1 when there was none.
int LaunchShowCommand(const std::string& module);
// The current folder that start of `module` was given, or an empty one when there was none.
std::string LaunchFolder(const std::string& module);
void ClearLaunchRecord();
void CloseSampleTitles();
