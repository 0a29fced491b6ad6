#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "dialogs/LaunchDlg.h"
#include "install/Catalogue.h"
#include "res/resource.h"
#include "tests/setup/PanelEntries.h"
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

// Every entry's folder, in catalogue order.
std::vector<std::string> AllFolders() {
    std::vector<std::string> folders;
    for (const CatalogueEntry& e : kCatalogue) folders.push_back(e.folder);
    return folders;
}

// `count` places one below the other from `first`, 64 apart.
std::vector<POINT> Column(POINT first, int count) {
    std::vector<POINT> places;
    for (int k = 0; k < count; ++k) places.push_back({first.x, first.y + 64 * k});
    return places;
}

struct LayoutCase {
    const char* name;
    int L, T, R, B;
    std::vector<std::string> entries;  // the folders of the entries placed, in order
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
    for (const std::string& f : c.entries) {
        const CatalogueEntry& e = EntryOf(f);
        panel.PlaceLaunchEntry(y, 64, e.buttonId, e.labelId, e.labelTextId, c.L, c.T, c.R, c.B,
                               panel.buttons[IndexOf(f)]);
    }
    EXPECT_EQ(14 + 64 * static_cast<int>(c.entries.size()), y);
    panel.ShowWindow(SW_SHOWNA);
    // The template hides the titles' buttons; only those placed are shown.
    for (const std::string& f : TitleFolders())
        if (std::find(c.entries.begin(), c.entries.end(), f) == c.entries.end()) {
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, EntryOf(f).buttonId))) << f << " was not placed";
        }
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
        const std::string& i = c.entries[k];
        const CatalogueEntry& e = EntryOf(i);
        HWND button = GetDlgItem(hwnd, e.buttonId), label = GetDlgItem(hwnd, e.labelId);
        const RECT b = ItemRect(hwnd, e.buttonId), l = ItemRect(hwnd, e.labelId);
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
        EXPECT_EQ(LoadResString(e.labelTextId), Text(label));
        EXPECT_EQ(TitleName(i), Text(label));
    }
    panel.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    LaunchPanel, PlaceLaunchEntry,
    testing::Values(
        LayoutCase{"AllEntries", 120, 100, 420, 140, AllFolders(), Column({40, 74}, kEntryCount), {80, 10}, {500, 13}},
        LayoutCase{"OnlyZig2", 120, 100, 420, 140, {"Zig2", kDemo.folder}, {{40, 74}, {40, 138}}, {80, 10}, {500, 13}},
        // Signed division truncates toward zero: -100 / 3 is -33.
        LayoutCase{"NegativeLeftEdge", -100, 100, 200, 140, {kDemo.folder}, {{-33, 74}}, {80, 10}, {500, 13}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The panel as the run fills it, for the titles installed as `installed`, made modeless and not
// yet shown; destroyed at the end of the case.
class OpenPanel {
public:
    explicit OpenPanel(const std::vector<std::string>& installed) {
        for (const std::string& f : installed) InstalledTick(dlg, f) = 1;
        if (dlg.Create()) hwnd = dlg.GetSafeHwnd();
    }
    ~OpenPanel() { dlg.DestroyWindow(); }
    OpenPanel(const OpenPanel&) = delete;
    OpenPanel& operator=(const OpenPanel&) = delete;

    CLaunchDlg dlg;
    HWND hwnd = nullptr;
};

TEST(LaunchPanel, ShowsInstalledEntriesInCatalogueOrderClosingUpFromTheTop) {
    OpenPanel panel({"Pimlo", "Nessa"});
    HWND hwnd = panel.hwnd;
    ASSERT_TRUE(hwnd);
    const CatalogueEntry &pimlo = EntryOf("Pimlo"), &zig2 = EntryOf("Zig2"), &nessa = EntryOf("Nessa");
    EXPECT_TRUE(ItemShown(hwnd, pimlo.buttonId));
    EXPECT_FALSE(ItemShown(hwnd, zig2.buttonId));
    EXPECT_FALSE(ItemShown(hwnd, zig2.labelId));
    EXPECT_TRUE(ItemShown(hwnd, nessa.buttonId));
    EXPECT_TRUE(ItemShown(hwnd, kDemo.buttonId));
    const int top1 = ItemRect(hwnd, pimlo.buttonId).top;
    EXPECT_EQ(top1 + 64, ItemRect(hwnd, nessa.buttonId).top);
    EXPECT_EQ(top1 + 128, ItemRect(hwnd, kDemo.buttonId).top);
    EXPECT_EQ(TitleName("Pimlo"), ItemText(hwnd, pimlo.labelId));
    EXPECT_EQ(TitleName("Nessa"), ItemText(hwnd, nessa.labelId));
    EXPECT_EQ("Demo", ItemText(hwnd, kDemo.labelId));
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
        for (const std::string& f : TitleFolders()) InstalledTick(panel, f) = 1;
        ASSERT_TRUE(panel.Create());
        HWND hwnd = panel.GetSafeHwnd();
        const RECT message = ItemRect(hwnd, IDC_LAUNCH_MESSAGE);
        const int h = message.bottom - message.top;
        for (int i = 0; i < kEntryCount; ++i) {
            const RECT button = ItemRect(hwnd, kCatalogue[i].buttonId);
            EXPECT_EQ(message.left / 3, button.left) << kCatalogue[i].folder;
            EXPECT_EQ(14 + 64 * i + 3 * h / 2, button.top) << kCatalogue[i].folder;
        }
        panel.DestroyWindow();
    }
}

// Tab goes by the z-order the layout leaves: from Quitter down the shown entries, and round.
TEST(LaunchPanel, TabGoesFromQuitterDownTheShownEntriesAndRound) {
    const std::vector<std::string> cases[] = {TitleFolders(), {"Pimlo", "Nessa"}, {"Zig2"}, {}};
    for (const std::vector<std::string>& installed : cases) {
        struct {
            std::vector<int> order;  // after Quitter: the installed titles' buttons, then the demo's
        } c;
        for (const std::string& f : installed) c.order.push_back(EntryOf(f).buttonId);
        c.order.push_back(kDemo.buttonId);
        OpenPanel panel(installed);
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
    OpenPanel panel({"Zig2"});
    HWND hwnd = panel.hwnd;
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(ItemShown(hwnd, EntryOf("Nessa").labelId));
    EXPECT_EQ("", ItemText(hwnd, EntryOf("Nessa").labelId));
    EXPECT_FALSE(ItemShown(hwnd, EntryOf("Nessa").buttonId));
}

TEST(LaunchPanel, QuitHidesThePanelThenShowsOneHintOwnedByIt) {
    TestApp().boxes.clear();
    OpenPanel panel({"Pimlo"});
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
    OpenPanel panel({"Pimlo", "Zig2"});
    HWND hwnd = panel.hwnd;
    ASSERT_TRUE(hwnd);
    // Only if the empty label reaches over the rows where title 2's name is written does this
    // test show anything; that depends on the font.
    HWND written = GetDlgItem(hwnd, EntryOf("Zig2").labelId);
    const std::string name = TitleName("Zig2");
    HDC dc = GetDC(written);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(written, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(written, dc);
    const RECT label = ItemRect(hwnd, EntryOf("Zig2").labelId);
    const RECT text = {label.left, label.top, label.left + size.cx, label.top + size.cy};
    const RECT empty = ItemRect(hwnd, EntryOf("Nessa").labelId);
    RECT common;
    ASSERT_TRUE(IntersectRect(&common, &text, &empty))
        << "the empty label (" << empty.left << ", " << empty.top << ")-(" << empty.right << ", " << empty.bottom
        << ") misses the text (" << text.left << ", " << text.top << ")-(" << text.right << ", " << text.bottom << ")";

    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    const int shown = InkOf(hwnd, EntryOf("Zig2").labelId);
    ShowWindow(GetDlgItem(hwnd, EntryOf("Nessa").labelId), SW_HIDE);
    const int alone = InkOf(hwnd, EntryOf("Zig2").labelId);
    EXPECT_GT(alone, 20) << "the label's text was not found on screen";
    EXPECT_EQ(alone, shown);
}
}  // namespace
