#include "install/UninstallEntry.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/Texts.h"

// The pointer through which calls to this function are made, under its 32-bit stdcall symbol: six
// arguments of four bytes give the 24.
extern "C" void* g_regSetValueExSlot __asm__("__imp__RegSetValueExA@24");

namespace {
// The record of a file that held `bytes`, as the setup writes it: the size, little-endian, then
// the SHA-256 of the bytes, given here in hex as a reader other than the system's computed it.
std::string RecordOf(const std::string& bytes, const char* sha256) {
    std::string record;
    for (int i = 0; i < 8; ++i) record += static_cast<char>((static_cast<ULONGLONG>(bytes.size()) >> (8 * i)) & 0xFF);
    for (const char* p = sha256; p[0] && p[1]; p += 2)
        record += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return record;
}
constexpr char kProgramOne[] = "e6de0aba8c0032959303d51951175a4b2146f7c345c59614a2a669e4295b3c70";
constexpr char kIconOne[] = "e046981b450de944d268167a63292581e1c8f1533cb84dce2d6b655c9d524679";
constexpr char kProgramTwo[] = "9df0510712cdb91df2afb4eeff1e3693e911b4b1c23dbc036c1642888109e3dc";

// The entry the setup's operations write records each file it put in place by the bytes it wrote.
class EntryRecord : public OneEntryMedium {
protected:
    void Install(const std::string& from) {
        TestApp().boxes.clear();
        ops.InstallTitle(from, install, "Pimlo", "Pimlo title", TRUE);
    }
    void Install() { Install(source); }
    // A record value as stored, "<none>" without one, "<type N>" of another type.
    static std::string Stored(const char* name) {
        RegKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstall::EntryKey("Pimlo").c_str(), 0,
                          KEY_QUERY_VALUE | uninstall::kListView, key.put()) != ERROR_SUCCESS)
            return "<no entry>";
        char value[256];
        DWORD type = 0, size = sizeof value;
        if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
            return "<none>";
        return type == REG_BINARY ? std::string(value, size) : "<type " + std::to_string(type) + ">";
    }
    uninstall::Entry Read() {
        uninstall::Entry entry;
        EXPECT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
        return entry;
    }
    std::string Program() const { return install + "Pimlo\\Pimlo.exe"; }
    std::string Icon() const { return install + "Pimlo\\Pimlo.ico"; }
};

TEST_F(EntryRecord, HoldsTheSizeAndSha256OfTheBytesWritten) {
    Install();
    ASSERT_TRUE(TestApp().boxes.empty()) << TestApp().boxes.front().text;
    EXPECT_EQ(RecordOf("program one", kProgramOne), Stored(uninstall::kProgramRecordValue));
    EXPECT_EQ(RecordOf("icon one", kIconOne), Stored(uninstall::kIconRecordValue));
    const uninstall::Entry entry = Read();
    EXPECT_TRUE(entry.recorded);
    EXPECT_EQ(uninstall::FileRecord::Kind::Bytes, entry.program.kind);
    EXPECT_EQ(uninstall::FileRecord::Kind::Bytes, entry.icon.kind);
    EXPECT_EQ(install + "Pimlo\\", entry.installLocation);
}

// The disc's files copied into the install root and the setup started there: nothing is copied,
// and the record is of the bytes in place.
TEST_F(EntryRecord, AFileThatIsItsOwnSourceIsRecordedByItsBytes) {
    CopyTree(source + "Pimlo", install + "Pimlo");
    Install(install);
    ASSERT_TRUE(TestApp().boxes.empty()) << TestApp().boxes.front().text;
    EXPECT_EQ(RecordOf("program one", kProgramOne), Stored(uninstall::kProgramRecordValue));
    EXPECT_EQ(RecordOf("icon one", kIconOne), Stored(uninstall::kIconRecordValue));
}

// An icon this run could not put in place keeps the record of the one there, or none.
TEST_F(EntryRecord, AnIconNotReplacedKeepsItsEarlierRecordOrNone) {
    Install();
    WriteFile(source + "Pimlo\\Pimlo.exe", "program two, longer");
    ASSERT_TRUE(DeleteFileA((source + "Pimlo\\Pimlo.ico").c_str()));
    Install();
    EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo title")}, BoxTexts());
    EXPECT_EQ(RecordOf("program two, longer", kProgramTwo), Stored(uninstall::kProgramRecordValue));
    EXPECT_EQ(RecordOf("icon one", kIconOne), Stored(uninstall::kIconRecordValue));

    DeleteRegistryValue(HKEY_LOCAL_MACHINE, uninstall::EntryKey("Pimlo").c_str(), uninstall::kIconRecordValue);
    Install();
    EXPECT_EQ(RecordOf("program two, longer", kProgramTwo), Stored(uninstall::kProgramRecordValue));
    EXPECT_EQ("<none>", Stored(uninstall::kIconRecordValue));
    EXPECT_EQ(uninstall::FileRecord::Kind::None, Read().icon.kind);
}

// Without a hash (no SHA instructions, and no provider) the record is there and empty, so that
// the remover keeps the file rather than take it unchecked.
TEST_F(EntryRecord, AFileThatCouldNotBeHashedGetsAnEmptyRecord) {
    Install();
    FileDigest unknown;
    unknown.size = 11;
    ASSERT_EQ(ERROR_SUCCESS, uninstall::WriteEntry("Pimlo title", install, "Pimlo", "", unknown, &unknown));
    EXPECT_EQ("", Stored(uninstall::kProgramRecordValue));
    EXPECT_EQ("", Stored(uninstall::kIconRecordValue));
    const uninstall::Entry entry = Read();
    EXPECT_TRUE(entry.recorded);
    EXPECT_EQ(uninstall::FileRecord::Kind::Unreadable, entry.program.kind);
    EXPECT_EQ(uninstall::FileRecord::Kind::Unreadable, entry.icon.kind);
}

// What the remover makes of each shape a record may have.
TEST_F(EntryRecord, IsReadByItsShape) {
    Install();
    using Kind = uninstall::FileRecord::Kind;
    const std::string key = uninstall::EntryKey("Pimlo");
    const std::string timed = std::string("\x0B\0\0\0\0\0\0\0", 8) + std::string("\x10\x32\x54\x76\x98\xBA\xDC\x01", 8);
    const struct {
        const char* name;
        DWORD type;
        std::string data;
        Kind kind;
    } cases[] = {
        {"this build's", REG_BINARY, RecordOf("program one", kProgramOne), Kind::Bytes},
        {"an earlier build's size and time", REG_BINARY, timed, Kind::SizeAndTime},
        {"17 bytes", REG_BINARY, timed + "x", Kind::Unreadable},
        {"41 bytes", REG_BINARY, RecordOf("program one", kProgramOne) + "x", Kind::Unreadable},
        {"empty", REG_BINARY, "", Kind::Unreadable},
        {"a string", REG_SZ, std::string("0123456789abcdef", 17), Kind::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ERROR_SUCCESS, WriteRegistryValue(HKEY_LOCAL_MACHINE, key.c_str(), uninstall::kProgramRecordValue,
                                                    c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
        const uninstall::Entry entry = Read();
        EXPECT_EQ(c.kind, entry.program.kind);
        EXPECT_TRUE(entry.recorded);
        if (c.kind == Kind::Bytes) {
            EXPECT_EQ(11u, entry.program.bytes.size);
            EXPECT_EQ(RecordOf("program one", kProgramOne).substr(8),
                      std::string(reinterpret_cast<const char*>(entry.program.bytes.sha256), kSha256Bytes));
        }
        if (c.kind == Kind::SizeAndTime) {
            EXPECT_EQ(11u, entry.program.bytes.size);
            EXPECT_EQ(0x01DCBA98u, entry.program.written.dwHighDateTime);
            EXPECT_EQ(0x76543210u, entry.program.written.dwLowDateTime);
        }
    }
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, key.c_str(), uninstall::kProgramRecordValue);
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, key.c_str(), uninstall::kIconRecordValue);
    EXPECT_FALSE(Read().recorded) << "an entry of a build before the records";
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
    CreateDirectoryA(install.c_str(), nullptr);
    CreateDirectoryA((install + "Pimlo").c_str(), nullptr);
    WriteFile(Program(), "program");
    WriteFile(Icon(), "icon");
    FileDigest bytes;
    bytes.known = true;
    bytes.size = 7;
    for (const char* refused : {"EstimatedSize", uninstall::kProgramRecordValue}) {
        SCOPED_TRACE(refused);
        g_refused = refused;
        LONG rc = ERROR_SUCCESS;
        {
            ImportSwap swap(g_regSetValueExSlot, reinterpret_cast<void*>(&RefuseOneValue));
            g_realSetValue = reinterpret_cast<decltype(&RegSetValueExA)>(swap.real());
            rc = uninstall::WriteEntry("Pimlo title", install, "Pimlo", "", bytes, &bytes);
        }
        EXPECT_EQ(ERROR_ACCESS_DENIED, rc);
        uninstall::Entry entry;
        EXPECT_FALSE(uninstall::ReadEntry("Pimlo", &entry));
    }
}
}  // namespace
