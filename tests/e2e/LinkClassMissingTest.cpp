// The shell's link object cannot be created: its class is not registered in the prefix, as
// when a policy or a damaged system takes it away.

#include "platform/Handles.h"
#include "tests/e2e/Scenario.h"

// From Vista on; not declared for the system version the tests are built for.
extern "C" WINADVAPI LONG WINAPI RegCopyTreeA(HKEY source, LPCSTR subKey, HKEY target);
extern "C" WINADVAPI LONG WINAPI RegDeleteTreeA(HKEY key, LPCSTR subKey);

namespace {
using Texts = std::vector<std::string>;

constexpr const char* kClasses = "Software\\Classes\\CLSID";
constexpr const char* kLinkClass = "{00021401-0000-0000-C000-000000000046}";
// Where the registration waits while it is out, so that a test that died midway leaves it
// to be put back by the next.
constexpr const char* kKept = "Software\\Quenvik tests\\Link class";

bool KeyExists(const std::string& path) {
    RegKey key;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Copies the key `from` with all it holds to the new key `to`, both under HKLM.
LONG CopyKey(const std::string& from, const std::string& to) {
    RegKey source, target;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, from.c_str(), 0, KEY_READ, source.put());
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, target.put(), nullptr);
    return rc == ERROR_SUCCESS ? RegCopyTreeA(source.get(), nullptr, target.get()) : rc;
}

// The key with all it holds.
LONG DeleteKey(const std::string& path) { return RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str()); }

// Puts a kept registration back, if one is kept; true when the class is registered then.
bool PutBack() {
    const std::string registered = std::string(kClasses) + "\\" + kLinkClass;
    if (KeyExists(kKept)) {
        if (!KeyExists(registered) && CopyKey(kKept, registered) != ERROR_SUCCESS) return false;
        DeleteKey(kKept);
        DeleteKey("Software\\Quenvik tests");
    }
    return KeyExists(registered + "\\InprocServer32");
}

class LinkClassMissing : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        ASSERT_TRUE(PutBack()) << "the link class is not registered to begin with";
        const std::string registered = std::string(kClasses) + "\\" + kLinkClass;
        ASSERT_EQ(ERROR_SUCCESS, CopyKey(registered, kKept));
        ASSERT_EQ(ERROR_SUCCESS, DeleteKey(registered));
    }
    void TearDown() override {
        // Whatever happened: the tests after this one need the link object.
        EXPECT_TRUE(PutBack()) << "the link class could not be registered again";
        Scenario::TearDown();
    }
};

// Made from inside the prefix through the registry functions, the change reaches a setup
// started afterwards with no restart of the server.
TEST_F(LinkClassMissing, EveryEntryIsToldOnceAndTheRunGoesOn) {
    SetupProcess setup;
    ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
    HWND panel = nullptr;
    Texts captions;
    const Texts seen = AnswerBoxesUntil(setup, Visible(IsPanel), &panel, &captions);
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_EQ(Texts(4, kShortcutFailed), seen);
    EXPECT_EQ(Texts(4, "SETUP"), captions);

    EXPECT_TRUE(TitlesInstalledFrom("D:\\"));
    // The menu folders are made; no shortcut is in them.
    for (const std::string& f : TitleFolders()) {
        EXPECT_TRUE(Exists(menu + "\\" + TitleName(f))) << f;
        EXPECT_FALSE(Exists(Link(f))) << f;
    }
    EXPECT_FALSE(Exists(DemoLink()));
    EXPECT_TRUE(ItemShown(panel, EntryOf("Nessa").buttonId));
    EXPECT_TRUE(QuitAndEnd(setup, panel));
}
}  // namespace
