/*
 * Runs the setup's install operations and reads back the uninstall entry they leave in the
 * registry, comparing its file records with the files on disk. Most tests go from Install() to
 * Read(), repeating the install after changing the source files or the registry to see what a
 * second run keeps, replaces or drops. The last one calls the entry writer directly, with the
 * registry write function replaced so that a chosen value is refused.
 */
#include "install/UninstallEntry.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/Texts.h"

// The pointer through which calls to this function are made, under its 32-bit stdcall symbol: six
// arguments of four bytes give the 24.
extern "C" void* g_regSetValueExSlot __asm__("__imp__RegSetValueExA@24");

namespace {
// What the file at `path` is like now, as the setup records it.
uninstall::FileRecord Now(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    uninstall::FileRecord r;
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    r.size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    r.written = data.ftLastWriteTime;
    return r;
}

::testing::AssertionResult Same(const uninstall::FileRecord& a, const uninstall::FileRecord& b) {
    if (a.size == b.size && CompareFileTime(&a.written, &b.written) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sizes " << a.size << " and " << b.size << ", times "
                                         << a.written.dwLowDateTime << " and " << b.written.dwLowDateTime;
}

// The entry the setup's operations write records each file as it is once in place.
class EntryRecord : public OneEntryMedium {
protected:
    // Boxes are cleared first, so that afterwards the list holds only what this run showed.
    void Install() {
        TestApp().boxes.clear();
        ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    }
    uninstall::Entry Read() {
        uninstall::Entry entry;
        EXPECT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
        return entry;
    }
    std::string Program() const { return install + "Pimlo\\Pimlo.exe"; }
    std::string Icon() const { return install + "Pimlo\\Pimlo.ico"; }
};

TEST_F(EntryRecord, HoldsTheSizeAndTimeOfEachFileInPlace) {
    Install();
    ASSERT_TRUE(TestApp().boxes.empty()) << TestApp().boxes.front().text;
    const uninstall::Entry entry = Read();
    EXPECT_TRUE(entry.recorded);
    ASSERT_TRUE(entry.hasProgram && entry.hasIcon);
    EXPECT_TRUE(Same(Now(Program()), entry.program));
    EXPECT_TRUE(Same(Now(Icon()), entry.icon));
    // Measured from the source file, so the size is also checked against something other than
    // Now().
    EXPECT_EQ(ReadFile(source + "Pimlo\\Pimlo.exe").size(), entry.program.size);
    EXPECT_EQ(install + "Pimlo\\", entry.installLocation);
}

// An icon this run could not put in place keeps the record of the one there, or none.
TEST_F(EntryRecord, AnIconNotReplacedKeepsItsEarlierRecordOrNone) {
    Install();
    const uninstall::FileRecord first = Read().icon;
    // A different length makes the program's new record differ from the first even if both writes
    // fall on the same file time.
    WriteFile(source + "Pimlo\\Pimlo.exe", "program two, longer");
    ASSERT_TRUE(DeleteFileA((source + "Pimlo\\Pimlo.ico").c_str()));
    Install();
    // The missing icon gives one message, but the program is still replaced and the entry
    // rewritten.
    EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo title")}, BoxTexts());
    uninstall::Entry entry = Read();
    EXPECT_TRUE(Same(Now(Program()), entry.program));
    EXPECT_TRUE(entry.hasIcon);
    EXPECT_TRUE(Same(first, entry.icon));

    // With the earlier record gone and the icon still missing from the source, the next run has
    // nothing to keep. The icon file in the install folder does not count as recorded.
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, uninstall::EntryKey("Pimlo").c_str(), uninstall::kIconRecordValue);
    Install();
    entry = Read();
    EXPECT_TRUE(entry.hasProgram);
    EXPECT_FALSE(entry.hasIcon);
}

TEST_F(EntryRecord, ARewrittenEntryDropsWhatThisBuildNoLongerWrites) {
    Install();
    // A value the setup does not write, planted in an existing entry, shows whether the second run
    // starts the key afresh.
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_LOCAL_MACHINE, uninstall::EntryKey("Pimlo").c_str(),
                                                 "QuenvikOldValue", "from an earlier build"));
    Install();
    RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstall::EntryKey("Pimlo").c_str(), 0,
                                           KEY_QUERY_VALUE, key.put()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key.get(), "QuenvikOldValue", nullptr, nullptr, nullptr, nullptr));
    // Guards against passing merely because the key was emptied.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key.get(), "DisplayName", nullptr, nullptr, nullptr, nullptr));
}

// A value that cannot be written after others were: no half entry is left.
const char* g_refused = nullptr;
decltype(&RegSetValueExA) g_realSetValue = nullptr;
LONG WINAPI RefuseOneValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    // The name may be null, which stands for a key's default value, so it is tested before the
    // comparison.
    if (name && lstrcmpA(name, g_refused) == 0) return ERROR_ACCESS_DENIED;
    return g_realSetValue(key, name, reserved, type, data, size);
}

TEST_F(EntryRecord, AHalfWrittenEntryIsTakenOff) {
    // No install runs here, so the files the entry is to record are put in place by hand.
    CreateDirectoryA(install.c_str(), nullptr);
    CreateDirectoryA((install + "Pimlo").c_str(), nullptr);
    WriteFile(Program(), "program");
    WriteFile(Icon(), "icon");
    // Two different values are refused in turn, so the removal is seen for more than one point of
    // failure.
    for (const char* refused : {"EstimatedSize", uninstall::kProgramRecordValue}) {
        SCOPED_TRACE(refused);
        g_refused = refused;
        LONG rc = ERROR_SUCCESS;
        {
            ImportSwap swap(g_regSetValueExSlot, reinterpret_cast<void*>(&RefuseOneValue));
            // Needed before WriteEntry runs, because the replacement forwards every value but the
            // refused one through this pointer.
            g_realSetValue = reinterpret_cast<decltype(&RegSetValueExA)>(swap.real());
            rc = uninstall::WriteEntry("Pimlo title", install, "Pimlo", "", true);
        }
        // The caller gets the error of the refused write itself, not the outcome of the removal
        // that follows it.
        EXPECT_EQ(ERROR_ACCESS_DENIED, rc);
        uninstall::Entry entry;
        EXPECT_FALSE(uninstall::ReadEntry("Pimlo", &entry));
    }
}
}  // namespace
