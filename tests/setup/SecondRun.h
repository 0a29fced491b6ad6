#pragma once
// A title installed once from a medium, with a new edition of it on the medium since, and what
// the copy's tests share: ways of holding the installed program, a watcher of dispatched
// messages, the copy of one file.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "install/Catalogue.h"
#include "install/FileCopy.h"
#include "platform/Handles.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/NativeCalls.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {
// A file of `bytes` bytes that are not all alike, written in large pieces.
inline void WriteLargeFile(const std::string& path, DWORD bytes) {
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
inline std::function<void()> OpenWithoutSharing(const std::string& program) {
    auto file = std::make_shared<FileHandle>(
        CreateFileA(program.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(*file);
    return [file] { file->reset(); };
}

// The installed title is running.
inline std::function<void()> Running(const std::string& program) {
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

inline void Pump() { TestApp().PumpPendingMessages(); }

// The copy of `from` to `to`, whose folder is taken as it is.
inline CopyOutcome CopyTo(const std::string& from, const std::string& to) {
    std::string name;
    return ReplaceWithCopy(from, HeldFolder::BaseOf(to, &name), to, &Pump);
}

inline std::string Describe(CopyOutcome outcome) {
    const char* names[] = {"Copied", "SourceUnreadable", "DiskFull", "InUse", "TargetFailed"};
    return names[static_cast<int>(outcome)];
}
}  // namespace
