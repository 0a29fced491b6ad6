#include <set>

#include "tests/setup/FailingShellLink.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/Texts.h"

namespace {
using Shortcuts = ShortcutFixture;

TEST_F(Shortcuts, SavedLinkReadsBackWithEveryProperty) {
    const std::string link = dir + "\\Pimlo.Lnk";
    ops.CreateShortcutAt("Pimlo, L'Atelier des sciences", "C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe",
                       link, "C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.ico", "NULL");
    EXPECT_TRUE(TestApp().boxes.empty());
    Link saved;
    ASSERT_TRUE(LoadLink(link, &saved));
    EXPECT_EQ("C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.exe", saved.target);
    // "Start in": the program's own folder, whatever folder starts it.
    EXPECT_EQ("C:\\Program Files\\Quenvik\\Pimlo", saved.workingDirectory);
    EXPECT_EQ("Pimlo, L'Atelier des sciences", saved.description);
    EXPECT_EQ("NULL", saved.arguments);
    EXPECT_EQ("C:\\Program Files\\Quenvik\\Pimlo\\Pimlo.ico", saved.icon);
    EXPECT_EQ(0, saved.iconIndex);
}

// A link keeps its target in the code page of the program that wrote it, and a reader reads it
// in its own: a target outside ASCII is kept by its 8.3 form, which names it in every code page.
// The description and the icon, which a link keeps in UTF-16, stay as they are.
TEST_F(Shortcuts, ATargetOutsideAsciiIsKeptByItsShortForm) {
    const std::wstring folder = L"\\\x0141\x00F3" L"d\x017A";
    ASSERT_TRUE(CreateDirectoryW((WideOf(dir) + folder).c_str(), nullptr));
    const std::string program = dir + Utf8(folder) + "\\Pimlo.exe";
    WriteFile(program, "program");
    const std::string icon = dir + Utf8(folder) + "\\Pimlo.ico";
    const std::string name = InCodePage(L"Les Zigotos num\u00E9ro 2");
    const std::string link = dir + "\\Zig2.Lnk";
    ops.CreateShortcutAt(name, program, link, icon, "NULL");
    EXPECT_TRUE(TestApp().boxes.empty());
    Link saved;
    ASSERT_TRUE(LoadLink(link, &saved));
    for (const char c : saved.target) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << saved.target;
    wchar_t full[MAX_PATH] = L"";
    GetLongPathNameW(WideOf(saved.target).c_str(), full, MAX_PATH);
    EXPECT_TRUE(WideOf(program) == full) << saved.target << " is not the program";
    EXPECT_EQ(name, saved.description);
    EXPECT_EQ(icon, saved.icon);
}

TEST_F(Shortcuts, EachFailedStepIsToldAndTheNextStepsStillRun) {
    const std::set<std::string> steps[] = {
        {"SetPath"}, {"SetWorkingDirectory"}, {"SetDescription"}, {"SetIconLocation"}, {"SetArguments"},
        {"SetPath", "SetWorkingDirectory", "SetDescription", "SetIconLocation", "SetArguments"},
    };
    for (const auto& failing : steps) {
        std::string names;
        for (const std::string& step : failing) names += step + " ";
        SCOPED_TRACE("failing " + names);
        TestApp().boxes.clear();
        const std::string link = dir + "\\Failing.Lnk";
        DeleteFileA(link.c_str());
        {
            FailingShellLinkClass broken(failing);
            ops.CreateShortcutAt("Pimlo", "C:\\P\\Pimlo.exe", link, "C:\\P\\Pimlo.ico", "NULL");
        }
        EXPECT_EQ(std::vector<std::string>(failing.size(), kShortcutFailed), BoxTexts());
        Link saved;
        ASSERT_TRUE(LoadLink(link, &saved)) << "the link was not saved after a failed step";
        EXPECT_EQ(failing.count("SetPath") ? "" : "C:\\P\\Pimlo.exe", saved.target);
        EXPECT_EQ(failing.count("SetWorkingDirectory") ? "" : "C:\\P", saved.workingDirectory);
        EXPECT_EQ(failing.count("SetDescription") ? "" : "Pimlo", saved.description);
        EXPECT_EQ(failing.count("SetIconLocation") ? "" : "C:\\P\\Pimlo.ico", saved.icon);
        EXPECT_EQ(failing.count("SetArguments") ? "" : "NULL", saved.arguments);
    }
}

TEST_F(Shortcuts, ASaveThatFailsIsToldAndWritesNothing) {
    const std::string missingFolder = dir + "\\missing\\X.Lnk";
    const std::string tooLong = dir + "\\" + std::string(300, 'l') + ".Lnk";
    for (const std::string& link : {missingFolder, tooLong}) {
        SCOPED_TRACE(testing::Message() << "a link path of " << link.size() << " characters");
        TestApp().boxes.clear();
        ops.CreateShortcutAt("X", "C:\\x.exe", link, "C:\\x.ico", "NULL");
        EXPECT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts());
        EXPECT_FALSE(Exists(link));
    }
}
}  // namespace
