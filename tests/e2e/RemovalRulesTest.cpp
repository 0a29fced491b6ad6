#include "tests/e2e/Scenario.h"

#include <cstring>
#include <functional>

#include "platform/Handles.h"

// What the remover takes for ours and what it leaves as the user's, and how it waits out a file
// that another program holds for a moment: each case installs with the real SETUP.EXE from the
// medium, changes what a user or a program would, and takes one title off with the real
// UNINST.EXE while the other stays installed.
namespace {
// A program of the prefix started with its own command line, ended if still running at the end.
class Started {
public:
    explicit Started(std::string commandLine) {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &si, &pi)) {
            CloseHandle(pi.hThread);
            m_process = pi.hProcess;
            m_pid = pi.dwProcessId;
        }
    }
    ~Started() {
        if (!m_process) return;
        if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) TerminateProcess(m_process, 99);
        WaitForSingleObject(m_process, kTimeoutMs);
        CloseHandle(m_process);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    bool started() const { return m_process != nullptr; }
    DWORD pid() const { return m_pid; }
    // Its exit code once it has ended, or -1 after the timeout.
    long Exit(DWORD timeoutMs = kTimeoutMs) const {
        DWORD code = 0;
        if (!m_process || WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return -1;
        GetExitCodeProcess(m_process, &code);
        return static_cast<long>(code);
    }

private:
    HANDLE m_process = nullptr;
    DWORD m_pid = 0;
};

struct BoxSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindBoxOf(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<BoxSearch*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != search->pid || !Shown(w) || !IsMessageBox(w)) return TRUE;
    search->found = w;
    return FALSE;
}

// A message box shown by the process `pid`; null while there is none.
HWND BoxOf(DWORD pid) {
    BoxSearch search = {pid, nullptr};
    EnumWindows(&FindBoxOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

FILETIME TimeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SetTimeOf(const std::string& path, const FILETIME& written) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL set = SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    return set != FALSE;
}

// An hour after `t`: another time of last writing, whatever the file system's resolution.
FILETIME HourAfter(const FILETIME& t) {
    const ULONGLONG later = ((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime) + 36000000000ULL;
    return {static_cast<DWORD>(later), static_cast<DWORD>(later >> 32)};
}

class RemovalRules : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        root = kInstallRoot + "\\";
    }

    // A whole run of the setup from the medium D: with these titles ticked; the boxes it showed.
    std::vector<std::string> Install(const std::vector<std::string>& folders) {
        SetupProcess setup;
        if (!Select(setup, folders)) return {"no selection: " + setup.Describe()};
        HWND panel = nullptr;
        std::vector<std::string> boxes = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
        if (!panel) return {"no panel: " + setup.Describe()};
        if (!QuitAndEnd(setup, panel)) boxes.push_back("did not end");
        return boxes;
    }

    // Takes the title installed as `folder` off with the remover's boxes, Yes to its question;
    // the texts of the boxes after the question, and its exit code in `code`.
    std::vector<std::string> Remove(const std::string& folder, long* code) {
        Started remover("\"" + root + "UNINST.EXE\" " + folder);
        *code = -1;
        if (!remover.started()) return {"the remover did not start"};
        std::vector<std::string> told;
        bool asked = false;
        for (;;) {
            HWND box = nullptr;
            PollUntil([&] { return (box = BoxOf(remover.pid())) != nullptr || remover.Exit(0) != -1; });
            if (!box) break;
            const bool question = GetDlgItem(box, IDYES) != nullptr;
            if (!question || asked) told.push_back(MessageBoxText(box));
            asked = asked || question;
            Click(box, question ? IDYES : IDOK);
            PollUntil([&] { return !IsWindow(box); });
        }
        *code = remover.Exit();
        return told;
    }
    long Quietly(const std::string& folder) {
        Started remover("\"" + root + "UNINST.EXE\" /quiet " + folder);
        return remover.Exit();
    }

    std::string Folder(const std::string& folder) const { return root + folder; }
    std::string MenuFolder(const std::string& folder) const { return menu + "\\" + TitleName(folder); }
    static bool HasEntry(const std::string& folder) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKey(folder).c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    static std::string EntryKey(const std::string& folder) {
        return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenvik." + folder;
    }
    static std::string Removed(const std::string& folder) {
        return TitleName(folder) + " a \xE9t\xE9 supprim\xE9 de votre ordinateur.";
    }
    // The end box when the files in `kept` (folders with their trailing separators) stay.
    static std::string RemovedKeeping(const std::string& folder, const std::string& kept) {
        return Removed(folder) + "\n\nLes fichiers que vous avez ajout\xE9s ou modifi\xE9s restent dans " + kept + ".";
    }

    std::string root;
};

// A record as an earlier build wrote it, of the file as it is now: its size, then its time of
// last writing.
std::string EarlierRecordOf(const std::string& path) {
    const ULONGLONG size = ReadFile(path).size();
    const FILETIME written = TimeOf(path);
    std::string record(16, '\0');
    memcpy(&record[0], &size, 8);
    memcpy(&record[8], &written, 8);
    return record;
}

// How the user or a program changed Pimlo's files or the records of its entry, and whether its
// files are then the user's.
struct RecordCase {
    const char* name;
    std::function<void(const std::string& program, const std::string& icon, const std::string& entry)> change;
    bool kept;
};

void Records(const std::string& entry, const std::string& program, const std::string& icon, DWORD type,
             const std::function<std::string(const std::string&)>& of) {
    for (const auto& [value, file] : {std::make_pair("QuenvikProgramRecord", program), std::make_pair("QuenvikIconRecord", icon)}) {
        const std::string data = of(file);
        EXPECT_EQ(ERROR_SUCCESS, WriteRegistryValue(HKEY_LOCAL_MACHINE, entry.c_str(), value, type, data.data(),
                                                    static_cast<DWORD>(data.size())));
    }
}

// The file rewritten with `content`, its time of last writing put back as a patcher or a restore
// that keeps times would.
void RewriteKeepingTime(const std::string& path, const std::string& content) {
    const FILETIME written = TimeOf(path);
    WriteFile(path, content);
    EXPECT_TRUE(SetTimeOf(path, written));
}

const RecordCase kRecordCases[] = {
    {"OtherBytesOfTheSameSizeWithTheTimePutBack",
     [](const std::string& program, const std::string&, const std::string&) {
         std::string bytes = ReadFile(program);
         bytes[bytes.size() / 2] ^= 1;
         RewriteKeepingTime(program, bytes);
     },
     true},
    {"TheSameBytesWithANewTime",
     [](const std::string& program, const std::string& icon, const std::string&) {
         for (const std::string& file : {program, icon}) EXPECT_TRUE(SetTimeOf(file, HourAfter(TimeOf(file))));
     },
     false},
    {"TheSizeAloneChangedWithTheTimePutBack",
     [](const std::string& program, const std::string&, const std::string&) {
         RewriteKeepingTime(program, ReadFile(program) + '\0');
     },
     true},
    {"AnEarlierBuildsRecordsOfSizeAndTimeUnchanged",
     [](const std::string& program, const std::string& icon, const std::string& entry) {
         Records(entry, program, icon, REG_BINARY, &EarlierRecordOf);
     },
     false},
    {"AnEarlierBuildsRecordsAndTheSizeAloneChanged",
     [](const std::string& program, const std::string& icon, const std::string& entry) {
         Records(entry, program, icon, REG_BINARY, &EarlierRecordOf);
         RewriteKeepingTime(program, ReadFile(program) + '\0');
     },
     true},
    {"BothRecordsTooLong",
     [](const std::string& program, const std::string& icon, const std::string& entry) {
         Records(entry, program, icon, REG_BINARY, [](const std::string& f) { return EarlierRecordOf(f) + 'x'; });
     },
     true},
    {"BothRecordsAString",
     [](const std::string& program, const std::string& icon, const std::string& entry) {
         Records(entry, program, icon, REG_SZ, [](const std::string&) { return std::string("a record\0", 9); });
     },
     true},
};

class ChangedFile : public RemovalRules, public testing::WithParamInterface<RecordCase> {};

// A file is ours while it holds the bytes the setup wrote, whatever its time says; what differs,
// or has a record that cannot be read, stays as the user's and its folder is named.
TEST_P(ChangedFile, IsKeptAndNamedWhenItsBytesDifferOrCannotBeChecked) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    const std::string program = Folder("Pimlo") + "\\Pimlo.exe", icon = Folder("Pimlo") + "\\Pimlo.ico";
    GetParam().change(program, icon, EntryKey("Pimlo"));
    const std::string programBytes = ReadFile(program), iconBytes = ReadFile(icon);
    const bool damaged = std::string(GetParam().name).rfind("BothRecords", 0) == 0;

    long code = -1;
    const std::string told = GetParam().kept ? RemovedKeeping("Pimlo", Folder("Pimlo") + "\\") : Removed("Pimlo");
    EXPECT_EQ(std::vector<std::string>{told}, Remove("Pimlo", &code));
    EXPECT_EQ(0, code);
    if (GetParam().kept) {
        EXPECT_EQ(programBytes, ReadFile(program));
        EXPECT_EQ(damaged, Exists(icon)) << "only a record that cannot be read keeps an unchanged icon";
        if (damaged) {
            EXPECT_EQ(iconBytes, ReadFile(icon));
        }
    } else {
        EXPECT_FALSE(Exists(Folder("Pimlo")));
    }
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_TRUE(Exists(Link("Nessa")));
}

INSTANTIATE_TEST_SUITE_P(RemovalRules, ChangedFile, testing::ValuesIn(kRecordCases),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A folder of the user's (notes, say) where one of our files was, in the title's folder or in the
// user's own menu: it stays with what it holds and its folder is named, and the rest goes.
TEST_F(RemovalRules, AFolderAtOneOfOurFileNamesIsKeptAndNamed) {
    const struct {
        const char* name;
        std::function<std::string()> file;    // where the folder goes
        std::function<std::string()> folder;  // the folder named
        std::function<std::string()> gone;    // what goes whole
    } cases[] = {
        {"the icon's", [&] { return Folder("Nessa") + "\\Nessa.ico"; }, [&] { return Folder("Nessa") + "\\"; },
         [&] { return MenuFolder("Nessa"); }},
        {"the shortcut's", [&] { return Link("Nessa"); }, [&] { return MenuFolder("Nessa") + "\\"; },
         [&] { return Folder("Nessa"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
        const std::string at = c.file();
        RemoveTree(at);
        ASSERT_TRUE(CreateDirectoryA(at.c_str(), nullptr));
        WriteFile(at + "\\notes.txt", "the user's notes");

        long code = -1;
        EXPECT_EQ(std::vector<std::string>{RemovedKeeping("Nessa", c.folder())}, Remove("Nessa", &code));
        EXPECT_EQ(0, code);
        EXPECT_EQ("the user's notes", ReadFile(at + "\\notes.txt"));
        EXPECT_EQ(std::vector<std::string>{"notes.txt"}, ListFolder(at));
        EXPECT_FALSE(Exists(Folder("Nessa") + "\\Nessa.exe"));
        EXPECT_FALSE(Exists(c.gone()));
        EXPECT_FALSE(HasEntry("Nessa"));
        EXPECT_TRUE(Exists(Link("Pimlo")));
        RemoveTree(Folder("Nessa"));
        RemoveTree(MenuFolder("Nessa"));
    }
}

// A scanner or the indexer reading the title's program for three seconds, sharing everything,
// while a quiet removal runs: the removal waits it out and takes the title off whole.
TEST_F(RemovalRules, AFileHeldForAMomentIsWaitedOut) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    const std::string program = Folder("Pimlo") + "\\Pimlo.exe";
    const char* const heldName = "Local\\RemovalRules.Held";
    KernelObject held(CreateEventA(nullptr, TRUE, FALSE, heldName));
    ASSERT_TRUE(held);
    Started holder(std::string("\"") + HOLD_FILE + "\" \"" + program + "\" 3000 " + heldName);
    ASSERT_TRUE(holder.started()) << HOLD_FILE;
    ASSERT_TRUE(PollUntil([&] { return WaitForSingleObject(held.get(), 0) == WAIT_OBJECT_0 || holder.Exit(0) != -1; }));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.get(), 0)) << "the holder could not open " << program;

    EXPECT_EQ(0, Quietly("Pimlo"));
    EXPECT_EQ(0, holder.Exit());
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(Exists(MenuFolder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_TRUE(Exists(Folder("Nessa") + "\\Nessa.exe"));
}
}  // namespace
