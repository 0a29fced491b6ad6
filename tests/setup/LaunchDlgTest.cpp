#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "dialogs/LaunchDlg.h"
#include "install/Catalogue.h"
#include "res/resource.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Windows.h"

namespace {
// A panel laid out by hand: its own initialisation places nothing.
class BarePanel : public CLaunchDlg {
public:
    BarePanel() {
        for (int i = 0; i < kEntryCount; ++i)
            buttons[i].LoadBitmaps(kCatalogue[i].imageNormal, kCatalogue[i].imagePressed,
                                   kCatalogue[i].imageFocused);
    }
    BOOL OnInitDialog() override { return TRUE; }
    CBitmapButton buttons[kEntryCount];
};

const UINT kButtons[] = {IDC_LAUNCH_TITLE1, IDC_LAUNCH_TITLE2, IDC_LAUNCH_TITLE3, IDC_LAUNCH_DEMO};
const UINT kLabels[] = {IDC_LABEL_TITLE1, IDC_LABEL_TITLE2, IDC_LABEL_TITLE3, IDC_LABEL_DEMO};
const UINT kTexts[] = {IDS_TITLE1, IDS_TITLE2, IDS_TITLE3, IDS_DEMO};

struct LayoutCase {
    const char* name;
    int L, T, R, B;
    std::vector<int> entries;          // catalogue indices placed, in order
    std::vector<POINT> buttonOrigins;  // where each lands
    POINT labelOffset;                 // label origin less button origin
    SIZE labelSize;
};
class PlaceLaunchEntry : public testing::TestWithParam<LayoutCase> {};

TEST_P(PlaceLaunchEntry, FollowsTheArithmetic) {
    const LayoutCase& c = GetParam();
    BarePanel panel;
    ASSERT_TRUE(panel.Create());
    HWND hwnd = panel.GetSafeHwnd();
    int y = 14;
    for (int i : c.entries)
        panel.PlaceLaunchEntry(y, 64, kButtons[i], kLabels[i], kTexts[i], c.L, c.T, c.R, c.B,
                               panel.buttons[i]);
    EXPECT_EQ(14 + 64 * static_cast<int>(c.entries.size()), y);
    panel.ShowWindow(SW_SHOWNA);
    // The template hides the titles' buttons; only those placed are shown.
    for (int i = 0; i < kTitleCount; ++i)
        if (std::find(c.entries.begin(), c.entries.end(), i) == c.entries.end()) {
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, kButtons[i]))) << "entry " << i << " was not placed";
        }
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
        const int i = c.entries[k];
        HWND button = GetDlgItem(hwnd, kButtons[i]), label = GetDlgItem(hwnd, kLabels[i]);
        const RECT b = ItemRect(hwnd, kButtons[i]), l = ItemRect(hwnd, kLabels[i]);
        EXPECT_EQ(c.buttonOrigins[k].x, b.left) << "entry " << i;
        EXPECT_EQ(c.buttonOrigins[k].y, b.top) << "entry " << i;
        EXPECT_EQ(39, b.right - b.left) << "sized to its image";
        EXPECT_EQ(38, b.bottom - b.top) << "sized to its image";
        EXPECT_EQ(c.buttonOrigins[k].x + c.labelOffset.x, l.left);
        EXPECT_EQ(c.buttonOrigins[k].y + c.labelOffset.y, l.top);
        EXPECT_EQ(c.labelSize.cx, l.right - l.left);
        EXPECT_EQ(c.labelSize.cy, l.bottom - l.top);
        EXPECT_TRUE(IsWindowVisible(button)) << "entry " << i;
        EXPECT_TRUE(IsWindowVisible(label)) << "entry " << i;
        EXPECT_EQ(LoadResString(kTexts[i]), Text(label));
    }
    panel.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    LaunchPanel, PlaceLaunchEntry,
    testing::Values(
        LayoutCase{"AllTitles", 120, 100, 420, 140, {0, 1, 2, 3},
                   {{40, 74}, {40, 138}, {40, 202}, {40, 266}}, {80, 10}, {500, 13}},
        LayoutCase{"OnlyTitle2", 120, 100, 420, 140, {1, 3}, {{40, 74}, {40, 138}}, {80, 10}, {500, 13}},
        // Signed division truncates toward zero: -100 / 3 is -33.
        LayoutCase{"NegativeLeftEdge", -100, 100, 200, 140, {3}, {{-33, 74}}, {80, 10}, {500, 13}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The panel as the run fills it, for the titles `installed` (1 to 3), made modeless and not
// yet shown; destroyed at the end of the case.
class OpenPanel {
public:
    explicit OpenPanel(std::initializer_list<int> installed) {
        int CLaunchDlg::*const ticks[] = {&CLaunchDlg::m_bInstall1, &CLaunchDlg::m_bInstall2,
                                          &CLaunchDlg::m_bInstall3};
        for (int t : installed) dlg.*ticks[t - 1] = 1;
        if (dlg.Create()) hwnd = dlg.GetSafeHwnd();
    }
    ~OpenPanel() { dlg.DestroyWindow(); }
    OpenPanel(const OpenPanel&) = delete;
    OpenPanel& operator=(const OpenPanel&) = delete;

    CLaunchDlg dlg;
    HWND hwnd = nullptr;
};

TEST(LaunchPanel, ShowsInstalledEntriesInCatalogueOrderClosingUpFromTheTop) {
    OpenPanel panel({1, 3});
    HWND hwnd = panel.hwnd;
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(ItemShown(hwnd, IDC_LAUNCH_TITLE1));
    EXPECT_FALSE(ItemShown(hwnd, IDC_LAUNCH_TITLE2));
    EXPECT_FALSE(ItemShown(hwnd, IDC_LABEL_TITLE2));
    EXPECT_TRUE(ItemShown(hwnd, IDC_LAUNCH_TITLE3));
    EXPECT_TRUE(ItemShown(hwnd, IDC_LAUNCH_DEMO));
    const int top1 = ItemRect(hwnd, IDC_LAUNCH_TITLE1).top;
    EXPECT_EQ(top1 + 64, ItemRect(hwnd, IDC_LAUNCH_TITLE3).top);
    EXPECT_EQ(top1 + 128, ItemRect(hwnd, IDC_LAUNCH_DEMO).top);
    EXPECT_EQ(LoadResString(IDS_TITLE1), ItemText(hwnd, IDC_LABEL_TITLE1));
    EXPECT_EQ(LoadResString(IDS_TITLE3), ItemText(hwnd, IDC_LABEL_TITLE3));
    EXPECT_EQ("Demo", ItemText(hwnd, IDC_LABEL_DEMO));
    EXPECT_EQ("Quitter", ItemText(hwnd, IDCANCEL));
    EXPECT_EQ(LoadResString(IDS_INSTALL_DONE), ItemText(hwnd, IDC_LAUNCH_MESSAGE));
    EXPECT_NE(std::string::npos, ItemText(hwnd, IDC_LAUNCH_MESSAGE).find("\n\n"));
}

// A panel that stands at `origin` on the screen when it lays out its entries.
class PanelAt : public CLaunchDlg {
public:
    explicit PanelAt(POINT origin) : m_origin(origin) {}
    BOOL OnInitDialog() override {
        SetWindowPos(m_hWnd, nullptr, m_origin.x, m_origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return CLaunchDlg::OnInitDialog();
    }

private:
    POINT m_origin;
};

// The message control's rectangle is taken in the panel's own coordinates, so that the entries
// stay inside the panel wherever it is, a second screen to the right included.
TEST(LaunchPanel, PlacesTheEntriesTheSameWhereverThePanelStands) {
    for (POINT origin : {POINT{0, 0}, POINT{300, 200}, POINT{2000, 100}, POINT{-400, 50}}) {
        SCOPED_TRACE("panel at " + std::to_string(origin.x) + ", " + std::to_string(origin.y));
        PanelAt panel(origin);
        panel.m_bInstall1 = panel.m_bInstall2 = panel.m_bInstall3 = 1;
        ASSERT_TRUE(panel.Create());
        HWND hwnd = panel.GetSafeHwnd();
        const RECT message = ItemRect(hwnd, IDC_LAUNCH_MESSAGE);
        const int h = message.bottom - message.top;
        for (int i = 0; i < 4; ++i) {
            const RECT button = ItemRect(hwnd, kButtons[i]);
            EXPECT_EQ(message.left / 3, button.left) << "entry " << i;
            EXPECT_EQ(14 + 64 * i + 3 * h / 2, button.top) << "entry " << i;
        }
        panel.DestroyWindow();
    }
}

// Tab goes by the z-order the layout leaves: from Quitter down the shown entries, and round.
TEST(LaunchPanel, TabGoesFromQuitterDownTheShownEntriesAndRound) {
    struct TabCase {
        std::initializer_list<int> installed;
        std::vector<int> order;  // after Quitter
    };
    const TabCase cases[] = {
        {{1, 2, 3}, {IDC_LAUNCH_TITLE1, IDC_LAUNCH_TITLE2, IDC_LAUNCH_TITLE3, IDC_LAUNCH_DEMO}},
        {{1, 3}, {IDC_LAUNCH_TITLE1, IDC_LAUNCH_TITLE3, IDC_LAUNCH_DEMO}},
        {{2}, {IDC_LAUNCH_TITLE2, IDC_LAUNCH_DEMO}},
        {{}, {IDC_LAUNCH_DEMO}},
    };
    for (const TabCase& c : cases) {
        OpenPanel panel(c.installed);
        HWND hwnd = panel.hwnd;
        ASSERT_TRUE(hwnd);
        std::vector<int> forward = c.order;
        forward.push_back(IDCANCEL);
        std::vector<int> back(c.order.rbegin(), c.order.rend());
        back.push_back(IDCANCEL);
        std::vector<int> reached[2];
        for (int b = 0; b < 2; ++b) {
            HWND at = GetDlgItem(hwnd, IDCANCEL);
            for (std::size_t i = 0; i < forward.size(); ++i) {
                at = GetNextDlgTabItem(hwnd, at, b == 1);
                reached[b].push_back(GetDlgCtrlID(at));
            }
        }
        EXPECT_EQ(forward, reached[0]) << c.order.size() << " entries, Tab";
        EXPECT_EQ(back, reached[1]) << c.order.size() << " entries, Shift+Tab";
    }
}

TEST(LaunchPanel, WithoutTitle3ItsLabelStaysVisibleButEmpty) {
    OpenPanel panel({2});
    HWND hwnd = panel.hwnd;
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(ItemShown(hwnd, IDC_LABEL_TITLE3));
    EXPECT_EQ("", ItemText(hwnd, IDC_LABEL_TITLE3));
    EXPECT_FALSE(ItemShown(hwnd, IDC_LAUNCH_TITLE3));
}

TEST(LaunchPanel, QuitHidesThePanelThenShowsOneHintOwnedByIt) {
    TestApp().boxes.clear();
    OpenPanel panel({1});
    HWND hwnd = panel.hwnd;
    ASSERT_TRUE(hwnd);
    panel.dlg.ShowWindow(SW_SHOWNA);
    bool hiddenWhenShown = false;
    TestApp().onBox = [&] { hiddenWhenShown = !IsWindowVisible(hwnd); };
    // Two clicks back to back, as a double click on Quitter gives.
    PostMessageA(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    PostMessageA(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return !TestApp().boxes.empty(); })) << "no hint";
    // Once the queue is empty the second click has been handled as well.
    EXPECT_TRUE(PumpUntil([] {
        MSG msg;
        return !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }));
    TestApp().onBox = nullptr;

    ASSERT_EQ(1u, TestApp().boxes.size());
    const RecordedBox& box = TestApp().boxes[0];
    EXPECT_EQ(LoadResString(IDS_START_MENU_HINT), box.text);
    EXPECT_EQ("Tolvane Software", box.caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION | MB_OK), box.type);
    EXPECT_EQ(hwnd, box.owner);
    EXPECT_TRUE(hiddenWhenShown);
}
}  // namespace

namespace {
// Dark pixels of `id` as the panel shows it now.
int InkOf(HWND panel, UINT id) {
    RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rc, client;
    GetWindowRect(GetDlgItem(panel, id), &rc);
    GetClientRect(panel, &client);
    MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&client), 2);
    IntersectRect(&rc, &rc, &client);
    return CountScreenPixels(rc, [](COLORREF p) { return GetRValue(p) < 80 && GetGValue(p) < 80; });
}

// The empty label of an absent title 3 stays where the template puts it, across the entries
// that closed up; it must not paint over them.
TEST(LaunchPanel, AnEmptyLabelDoesNotPaintOverThePlacedEntries) {
    OpenPanel panel({1, 2});
    HWND hwnd = panel.hwnd;
    ASSERT_TRUE(hwnd);
    // Only if the empty label reaches over the rows where title 2's name is written does this
    // test show anything; that depends on the font.
    HWND written = GetDlgItem(hwnd, IDC_LABEL_TITLE2);
    const std::string name = LoadResString(IDS_TITLE2);
    HDC dc = GetDC(written);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(written, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(written, dc);
    const RECT label = ItemRect(hwnd, IDC_LABEL_TITLE2);
    const RECT text = {label.left, label.top, label.left + size.cx, label.top + size.cy};
    const RECT empty = ItemRect(hwnd, IDC_LABEL_TITLE3);
    RECT common;
    ASSERT_TRUE(IntersectRect(&common, &text, &empty))
        << "the empty label (" << empty.left << ", " << empty.top << ")-(" << empty.right << ", " << empty.bottom
        << ") misses the text (" << text.left << ", " << text.top << ")-(" << text.right << ", " << text.bottom << ")";

    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    const int shown = InkOf(hwnd, IDC_LABEL_TITLE2);
    ShowWindow(GetDlgItem(hwnd, IDC_LABEL_TITLE3), SW_HIDE);
    const int alone = InkOf(hwnd, IDC_LABEL_TITLE2);
    EXPECT_GT(alone, 20) << "the label's text was not found on screen";
    EXPECT_EQ(alone, shown);
}
}  // namespace
