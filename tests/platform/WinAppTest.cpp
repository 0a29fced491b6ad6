#include <gtest/gtest.h>

#include "tests/platform/test_ids.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {
struct BoxCase {
    UINT type;
    UINT expected;
};
class ProgramMessageBox : public testing::TestWithParam<BoxCase> {};

TEST_P(ProgramMessageBox, GetsTheDisplayNameAndTheExclamationIconWhereItHasNone) {
    TestApp().boxes.clear();
    AfxMessageBox(IDS_ACCENTED, GetParam().type);
    ASSERT_EQ(1u, TestApp().boxes.size());
    EXPECT_EQ(GetParam().expected, TestApp().boxes[0].type);
    EXPECT_EQ("platform_tests", TestApp().boxes[0].caption);
    EXPECT_EQ(InCodePage(L"num\u00E9ro 2"), TestApp().boxes[0].text);
}

// The first four have no icon and gain the exclamation mark; retry and abort boxes stay bare, and
// an icon already given is kept.
INSTANTIATE_TEST_SUITE_P(
    WinApp, ProgramMessageBox,
    testing::Values(BoxCase{MB_OK, MB_OK | MB_ICONEXCLAMATION},
                    BoxCase{MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
                    BoxCase{MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONEXCLAMATION},
                    BoxCase{MB_YESNO, MB_YESNO | MB_ICONEXCLAMATION},
                    BoxCase{MB_RETRYCANCEL, MB_RETRYCANCEL},
                    BoxCase{MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
                    BoxCase{MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
                    BoxCase{MB_YESNO | MB_ICONSTOP, MB_YESNO | MB_ICONSTOP}));

TEST(Strings, LoadAsWindows1252BytesAndAMissingOneIsEmpty) {
    EXPECT_EQ(InCodePage(L"num\u00E9ro 2"), LoadResString(IDS_ACCENTED));
    EXPECT_EQ("", LoadResString(IDS_ACCENTED + 1));
}

TEST(WinApp, DisplayNameIsTheExecutablesBaseNameWithoutATitleString) {
    EXPECT_EQ("platform_tests", AfxGetApp()->DisplayName());
}
}  // namespace
