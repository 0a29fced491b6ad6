#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "install/Catalogue.h"
#include "platform/Handles.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

// The import slot the program's renames go through.
extern "C" void* g_moveFileExSlot __asm__("__imp__MoveFileExA@12");

namespace {
// A file of `bytes` bytes that are not all alike, written in large pieces.
void WriteLargeFile(const std::string& path, DWORD bytes) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file) << path;
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 4096);
    for (DWORD done = 0; done < bytes;) {
        const DWORD n = std::min<DWORD>(bytes - done, static_cast<DWORD>(block.size()));
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.get(), block.data(), n, &written, nullptr) && written == n);
        done += n;
    }
}

// Runs `onMessage` when a message posted to it is dispatched: a way to act while the thread is
// inside the setup's code.
class MessageWatcher {
public:
    MessageWatcher() {
        m_hwnd = MessageWindow("CopyTestWatcher", &Proc);
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MessageWatcher() { DestroyWindow(m_hwnd); }
    MessageWatcher(const MessageWatcher&) = delete;
    MessageWatcher& operator=(const MessageWatcher&) = delete;

    void Post() { PostMessageA(m_hwnd, WM_APP, 0, 0); }

    std::function<void()> onMessage;
    int dispatched = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<MessageWatcher*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (message != WM_APP || !self) return DefWindowProcA(hwnd, message, wParam, lParam);
        ++self->dispatched;
        if (self->onMessage) self->onMessage();
        return 0;
    }
    HWND m_hwnd = nullptr;
};

// A title installed once from a medium, with a new edition of it on the medium since.
class SecondRun : public OneEntryMedium {
protected:
    void SetUp() override {
        OneEntryMedium::SetUp();
        program = paths::ProgramFile(install, "Pimlo");
        icon = paths::IconFile(install, "Pimlo");
        folder = program.substr(0, program.rfind('\\'));
        Install();
        ASSERT_EQ("program one", ReadFile(program));
        ASSERT_TRUE(TestApp().boxes.empty());
        WriteFile(source + "Pimlo\\Pimlo.exe", "program two");
        WriteFile(source + "Pimlo\\Pimlo.ico", "icon two");
    }
    void Install() { ops.InstallTitle(source, install, "Pimlo", "Pimlo", TRUE); }

    // The program could not be copied: told once, the installed one kept byte for byte with its
    // attributes, the new icon in, and nothing else in the folder.
    void ExpectProgramKept(const std::string& bytes, DWORD attributes, const std::string& told) {
        EXPECT_EQ(std::vector<std::string>{told}, BoxTexts());
        EXPECT_TRUE(ReadFile(program) == bytes) << "the installed program was changed";
        EXPECT_EQ(attributes, GetFileAttributesA(program.c_str()));
        EXPECT_EQ("icon two", ReadFile(icon));
        EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    }

    std::string folder, program, icon;
};

struct HeldTarget {
    const char* name;
    bool realProgram;  // the installed program is a program that can be started
    // Holds the installed program in some way until the returned release is called.
    std::function<std::function<void()>(const std::string& program)> hold;
};

// Another program has the file open and shares nothing.
std::function<void()> OpenWithoutSharing(const std::string& program) {
    auto file = std::make_shared<FileHandle>(
        CreateFileA(program.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(*file);
    return [file] { file->reset(); };
}

// The installed title is running.
std::function<void()> Running(const std::string& program) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    auto process = std::make_shared<PROCESS_INFORMATION>();
    std::string command = "\"" + program + "\" --gtest_list_tests";
    EXPECT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &startup, process.get()));
    return [process] {
        TerminateProcess(process->hProcess, 0);
        WaitForSingleObject(process->hProcess, 10000);
        CloseHandle(process->hThread);
        CloseHandle(process->hProcess);
    };
}

TEST_F(SecondRun, AProgramThatCannotBeReplacedIsToldAndKeptWhole) {
    const HeldTarget cases[] = {
        {"open without sharing", false, &OpenWithoutSharing},
        {"read-only and open without sharing", false,
         [](const std::string& program) {
             SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY);
             return OpenWithoutSharing(program);
         }},
        {"running", true, &Running},
    };
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    for (const HeldTarget& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp().boxes.clear();
        SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (c.realProgram)
            ASSERT_TRUE(CopyFileA(self, program.c_str(), FALSE));
        else
            WriteFile(program, "program one");
        WriteFile(icon, "icon one");
        const std::string before = ReadFile(program);
        const auto release = c.hold(program);
        const DWORD attributes = GetFileAttributesA(program.c_str());
        Install();
        release();
        ExpectProgramKept(before, attributes, TitleInUse("Pimlo"));
    }
}

// Reading the medium stops short of the size it gave: a scratched disc, a file cut meanwhile.
// The file is cut while the copy runs, from a message dispatched during it.
TEST_F(SecondRun, AMediumFileThatEndsEarlyIsAFailedCopyAndKeepsTheInstalledProgram) {
    for (bool firstInstall : {false, true}) {
        SCOPED_TRACE(firstInstall ? "first install" : "second run");
        TestApp().boxes.clear();
        if (firstInstall) DeleteFileA(program.c_str());
        const DWORD attributes = GetFileAttributesA(program.c_str());
        const std::string medium = source + "Pimlo\\Pimlo.exe";
        WriteLargeFile(medium, 256 << 20);
        MessageWatcher watcher;
        bool cut = false;
        watcher.onMessage = [&] {
            FileHandle file(CreateFileA(medium.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
            cut = file && SetFilePointer(file.get(), 1 << 20, nullptr, FILE_BEGIN) == 1 << 20 &&
                  SetEndOfFile(file.get());
        };
        watcher.Post();
        Install();
        ASSERT_TRUE(cut) << "the medium's file was not cut while it was copied";
        if (firstInstall) {
            EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo")}, BoxTexts());
            EXPECT_EQ(std::vector<std::string>{"Pimlo.ico"}, ListFolder(folder)) << "a partial program";
        } else {
            ExpectProgramKept("program one", attributes, CopyFailed("Pimlo"));
        }
    }
}

// What the system's copy kept is kept: the bytes, the time of last writing, and the attributes
// but read-only. Wine run by a user stores hidden and system only on a file the user may write,
// so they are given to the medium's file before read-only is.
TEST_F(SecondRun, CopiesKeepTheTimeOfLastWritingAndEveryAttributeButReadOnly) {
    const std::string medium = source + "Pimlo\\Pimlo.exe";
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesA(medium.c_str(), kept));
    SYSTEMTIME when = {2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME written;
    SystemTimeToFileTime(&when, &written);
    {
        FileHandle file(CreateFileA(medium.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file && SetFileTime(file.get(), nullptr, nullptr, &written));
    }
    ASSERT_TRUE(SetFileAttributesA(medium.c_str(), kept | FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(kept | FILE_ATTRIBUTE_READONLY, GetFileAttributesA(medium.c_str()));
    ASSERT_TRUE(SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY));

    Install();
    EXPECT_TRUE(TestApp().boxes.empty());
    EXPECT_EQ("program two", ReadFile(program));
    EXPECT_EQ(kept, GetFileAttributesA(program.c_str()));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(0, CompareFileTime(&written, &data.ftLastWriteTime));
    EXPECT_TRUE(FileHandle(CreateFileA(program.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                       nullptr)))
        << "the installed copy cannot be written";
    EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
}

// A copy of seconds from a CD must not leave the notice unanswered: what was queued before it
// is dispatched while it runs.
TEST_F(SecondRun, QueuedMessagesAreDispatchedWhileAFileIsCopied) {
    WriteLargeFile(source + "Pimlo\\Pimlo.exe", 256 << 20);
    MessageWatcher watcher;
    std::vector<std::string> seen;
    std::string installed;
    watcher.onMessage = [&] {
        seen = ListFolder(folder);
        installed = ReadFile(program);
    };
    watcher.Post();
    Install();
    ASSERT_EQ(1, watcher.dispatched) << "not dispatched during the copy";
    EXPECT_EQ(3u, seen.size()) << "no copy under way beside the program and its icon";
    EXPECT_EQ("program one", installed) << "the program was replaced before its copy was whole";
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(256u << 20, data.nFileSizeLow);
    EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
    EXPECT_TRUE(TestApp().boxes.empty());
}

using MoveFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
MoveFileExFn g_systemMove = nullptr;

// Windows puts no file in the place of a read-only one; Wine's rename does.
BOOL WINAPI MoveAsWindows(LPCSTR from, LPCSTR to, DWORD flags) {
    const DWORD attributes = GetFileAttributesA(to);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return g_systemMove(from, to, flags);
}

// Copies left read-only (by an older setup, or by hand) are replaced, silently, under the rule
// of Windows as well.
TEST_F(SecondRun, ReadOnlyInstalledCopiesAreReplacedAsOnWindows) {
    for (const std::string& f : {program, icon})
        ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        ImportSwap windowsRule(g_moveFileExSlot, reinterpret_cast<void*>(&MoveAsWindows));
        g_systemMove = reinterpret_cast<MoveFileExFn>(windowsRule.real());
        Install();
    }
    EXPECT_TRUE(TestApp().boxes.empty()) << BoxTexts().front();
    EXPECT_EQ("program two", ReadFile(program));
    EXPECT_EQ("icon two", ReadFile(icon));
    for (const std::string& f : {program, icon}) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(GetFileAttributesA(f.c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    EXPECT_EQ((std::vector<std::string>{"Pimlo.exe", "Pimlo.ico"}), ListFolder(folder));
}
}  // namespace
