#include <gtest/gtest.h>

#include "platform/Handles.h"
#include "tests/setup/FailingShellLink.h"
#include "tests/setup/SetupProbe.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {
// Without the link object, or without a way to save it, nothing of the shortcut is written:
// that is told once, and the status comes back to the caller.
TEST(ShortcutWithoutLink, IsToldOnceAndWritesNothing) {
    ComInit com;
    const std::string dir = FreshTempDir("shortcut-without-link");
    const struct {
        const char* missing;
        HRESULT status;
    } cases[] = {{"CreateInstance", REGDB_E_CLASSNOTREG}, {"IPersistStream", E_NOINTERFACE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        TestApp().boxes.clear();
        SetupProbe ops;
        const std::string link = dir + "\\Pimlo.Lnk";
        HRESULT status = S_OK;
        {
            FailingShellLinkClass broken({c.missing});
            status = ops.CreateShortcutAt("Pimlo", "C:\\P\\Pimlo.exe", link, "C:\\P\\Pimlo.ico", "NULL");
        }
        EXPECT_EQ(c.status, status);
        ASSERT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts());
        EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), TestApp().boxes[0].type);
        EXPECT_EQ("setup_tests", TestApp().boxes[0].caption);
        EXPECT_FALSE(Exists(link));
    }
    RemoveTree(dir);
}
}  // namespace
