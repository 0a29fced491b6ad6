#include "tests/e2e/RemoverScenario.h"

#include <cstring>
#include <functional>

#include "platform/Handles.h"

// What the remover takes for ours and what it leaves as the user's, and how it waits out a file
// that another program holds for a moment: each case installs with the real SETUP.EXE from the
// medium, changes what a user or a program would, and takes one title off with the real
// UNINST.EXE while the other stays installed.
namespace {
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

class RemovalRules : public RemoverScenario {
protected:
    // The end box when the files in `kept` (folders with their trailing separators) stay.
    static std::string RemovedKeeping(const std::string& folder, const std::string& kept) {
        return Removed(TitleName(folder)) + "\n\n" + FilesKept(kept);
    }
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
    GetParam().change(program, icon, EntryKeyOf("Pimlo"));
    const std::string programBytes = ReadFile(program), iconBytes = ReadFile(icon);
    const bool damaged = std::string(GetParam().name).rfind("BothRecords", 0) == 0;

    long code = -1;
    const std::string told = GetParam().kept ? RemovedKeeping("Pimlo", Folder("Pimlo") + "\\") : Removed(TitleName("Pimlo"));
    EXPECT_EQ((std::vector<std::string>{Question("Pimlo"), told}), Run("\"" + remover + "\" Pimlo", &code));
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
        EXPECT_EQ((std::vector<std::string>{Question("Nessa"), RemovedKeeping("Nessa", c.folder())}),
                  Run("\"" + remover + "\" Nessa", &code));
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
    Program holder(std::string("\"") + HOLD_FILE + "\" \"" + program + "\" 3000 " + heldName);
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
