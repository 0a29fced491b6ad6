#include <oleacc.h>

#include <algorithm>

#include "platform/Handles.h"
#include "tests/e2e/Scenario.h"
#include "tests/support/Pixels.h"

namespace {
struct PanelCase {
    const char* name;
    int width, height;  // of the screen
    bool title2;        // titles 1 and 3 are always ticked
    int selectionX;     // where the selection is moved before OK; -1 leaves it centred
    POINT clickAt;      // on Quitter, in percent of its size from its top left corner
};

class LaunchPanelOnScreen : public Scenario, public testing::WithParamInterface<PanelCase> {};

// The font the system makes of the panel's template font, "MS Sans Serif" 10 point, on `dc`.
GdiObject PanelFont(HDC dc) {
    const int height = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    return GdiObject(CreateFontA(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                                 PROOF_QUALITY, FF_DONTCARE, "MS Sans Serif"));
}

bool Dark(COLORREF p) { return GetRValue(p) < 80 && GetGValue(p) < 80; }

SIZE TextSize(const std::string& text) {
    MemoryDc dc(CreateCompatibleDC(nullptr));
    const GdiObject font = PanelFont(dc.get());
    SelectObjectScope selected(dc.get(), font.get());
    SIZE size = {};
    GetTextExtentPoint32A(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// Dark pixels of `text` written black on white in the panel's font: all of its ink.
int InkOfText(const std::string& text) {
    const SIZE size = TextSize(text);
    Canvas canvas(size.cx, size.cy, RGB(255, 255, 255));
    const GdiObject font = PanelFont(canvas.dc());
    SelectObjectScope selected(canvas.dc(), font.get());
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
    SetBkMode(canvas.dc(), TRANSPARENT);
    TextOutA(canvas.dc(), 0, 0, text.c_str(), static_cast<int>(text.size()));
    int ink = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (Dark(canvas.at(x, y))) ++ink;
    return ink;
}

RECT ScreenRect(HWND w) {
    RECT rc;
    GetWindowRect(w, &rc);
    return rc;
}

// Dark pixels inside the button's face, where its text is drawn, as the screen shows them.
int TextInk(HWND button) {
    RECT rc = ScreenRect(button);
    InflateRect(&rc, -6, -5);
    return CountScreenPixels(rc, Dark);
}

// A click of the mouse at a point of the screen, given to the control the system finds there.
// Posted rather than sent through the mouse: Wine under X moves its pointer back now and then.
HWND ClickAt(POINT at) {
    HWND hit = WindowFromPoint(at);
    POINT client = at;
    ScreenToClient(hit, &client);
    PostMessageA(hit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    PostMessageA(hit, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    return hit;
}

bool Inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Show(const RECT& rc) {
    return "(" + std::to_string(rc.left) + ", " + std::to_string(rc.top) + ")-(" + std::to_string(rc.right) +
           ", " + std::to_string(rc.bottom) + ")";
}

TEST_P(LaunchPanelOnScreen, ShowsEveryEntryWholeAndQuitterUncovered) {
    const PanelCase& c = GetParam();
    ScreenSize screen(c.width, c.height);
    ASSERT_TRUE(screen.changed()) << "no " << c.width << "x" << c.height
                                  << " screen: the display must be at least that big";
    SetupProcess setup;
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();
    if (c.selectionX >= 0) {
        // The panel is made where the selection was, then centred: this lays it out out there.
        SetWindowPos(selection, nullptr, c.selectionX, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(PollUntil([&] { return ScreenRect(selection).left == c.selectionX; }));
    }
    ASSERT_TRUE(Select(setup, c.title2 ? TitleFolders() : std::vector<std::string>{"Pimlo", "Nessa"})) << setup.Describe();
    HWND panel = setup.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << setup.Describe();
    setup.AwaitIdle();

    RECT client;
    GetClientRect(panel, &client);
    struct Entry {
        int button, label;
    };
    std::vector<Entry> all;
    for (const CatalogueEntry& e : kCatalogue) all.push_back({static_cast<int>(e.buttonId), static_cast<int>(e.labelId)});
    EXPECT_EQ(c.title2, ItemShown(panel, EntryOf("Zig2").buttonId));
    int previousTop = 0;
    bool first = true;
    for (const Entry& e : all) {
        if (e.button == static_cast<int>(EntryOf("Zig2").buttonId) && !c.title2) continue;
        SCOPED_TRACE("button " + std::to_string(e.button));
        ASSERT_TRUE(ItemShown(panel, e.button));
        const RECT button = ItemRect(panel, e.button);
        EXPECT_TRUE(Inside(client, button)) << Show(button) << " outside " << Show(client);
        const std::string text = ItemText(panel, e.label);
        EXPECT_FALSE(text.empty());
        const RECT label = ItemRect(panel, e.label);
        const SIZE size = TextSize(text);
        const RECT written = {label.left, label.top, label.left + size.cx, label.top + size.cy};
        EXPECT_TRUE(Inside(client, written)) << '"' << text << "\" at " << Show(written) << " outside "
                                             << Show(client);
        if (!first) {
            EXPECT_EQ(previousTop + 64, button.top);
        }
        previousTop = button.top;
        first = false;
    }

    HWND quit = GetDlgItem(panel, IDCANCEL);
    EXPECT_EQ("Quitter", Text(quit));
    const int whole = InkOfText("Quitter");
    int ink = 0;
    EXPECT_TRUE(PollUntil([&] { return (ink = TextInk(quit)) >= whole * 9 / 10; }, 5000))
        << "Quitter's text is not all on screen: " << ink << " of its " << whole << " dark pixels";
    // Each point of the button is the button's, as the mouse finds it.
    const RECT q = ScreenRect(quit);
    for (int y = q.top; y < q.bottom; y += 2)
        for (int x = q.left; x < q.right; x += 2) {
            HWND hit = WindowFromPoint(POINT{x, y});
            if (hit != quit) {
                ADD_FAILURE() << "(" << x << ", " << y << ") of Quitter " << Show(q) << " is control "
                              << GetDlgCtrlID(hit);
                y = q.bottom;
                break;
            }
        }

    const POINT at = {q.left + 2 + (q.right - q.left - 5) * c.clickAt.x / 100,
                      q.top + 2 + (q.bottom - q.top - 5) * c.clickAt.y / 100};
    EXPECT_EQ(quit, ClickAt(at));
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << "a click at (" << at.x << ", " << at.y << ") did not end the panel: " << setup.Describe();
    EXPECT_FALSE(Shown(panel));
    EXPECT_NE(std::string::npos, MessageBoxText(hint).find("groupe Quenvik"));
    Click(hint, IDOK);
    EXPECT_TRUE(setup.AwaitExit()) << "a second hint? " << setup.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    ScreenSizes, LaunchPanelOnScreen,
    testing::Values(PanelCase{"At1024x768", 1024, 768, true, -1, {0, 0}},
                    PanelCase{"At1024x768Titles1And3", 1024, 768, false, -1, {50, 50}},
                    PanelCase{"At1920x1080", 1920, 1080, true, -1, {100, 100}},
                    PanelCase{"At1920x1080Titles1And3", 1920, 1080, false, -1, {0, 100}},
                    PanelCase{"At2560x1440", 2560, 1440, true, -1, {100, 0}},
                    PanelCase{"At2560x1440Titles1And3", 2560, 1440, false, -1, {25, 50}},
                    // As on a second screen to the right of a first of 1920 pixels.
                    PanelCase{"MadeBeyondX1920", 2560, 1440, true, 1940, {50, 0}},
                    PanelCase{"MadeBeyondX1920Titles1And3", 2560, 1440, false, 1940, {50, 100}}),
    [](const testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });
// The panel as someone who works it from the keyboard, or hears it through a screen reader,
// finds it: with titles 1, 2 and 3, or titles 1 and 3 only.
struct KeyboardCase {
    const char* name;
    bool title2;
};
class LaunchPanelByKeyboard : public Scenario, public testing::WithParamInterface<KeyboardCase> {};

// The name a screen reader announces for the control, through the accessibility interface.
std::string AccessibleName(HWND control) {
    ComPtr<IAccessible> object;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          object.put_void())))
        return "(no accessible object)";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (FAILED(object->get_accName(self, &name)) || !name) return "(no name)";
    char text[256] = {};
    WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text - 1, nullptr, nullptr);
    SysFreeString(name);
    return text;
}

// Tab, or Shift+Tab, pressed `count` times on the keyboard: the control the focus reaches each time.
std::vector<int> Walk(HWND panel, bool back, std::size_t count) {
    std::vector<int> reached;
    for (std::size_t i = 0; i < count; ++i) {
        HWND before = FocusOf(panel);
        if (!TypeKey(panel, VK_TAB, back)) break;
        PollUntil([&] { return FocusOf(panel) != before; }, 5000);
        reached.push_back(GetDlgCtrlID(FocusOf(panel)));
    }
    return reached;
}

TEST_P(LaunchPanelByKeyboard, NamesTheButtonsTabsFromTheTopShowsTheFocusAndEnterStartsTheTitle) {
    const KeyboardCase& c = GetParam();
    ComInit com;
    SetupProcess setup;
    ASSERT_TRUE(Select(setup, c.title2 ? TitleFolders() : std::vector<std::string>{"Pimlo", "Nessa"})) << setup.Describe();
    HWND panel = setup.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << setup.Describe();
    setup.AwaitIdle();

    struct Entry {
        int button, label;
        std::string name;
    };
    std::vector<Entry> shown;
    for (const CatalogueEntry& e : kCatalogue)
        if (c.title2 || e.folder != std::string("Zig2"))
            shown.push_back({static_cast<int>(e.buttonId), static_cast<int>(e.labelId), TitleName(e.folder)});
    for (const Entry& e : shown) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, ItemText(panel, e.label));
        EXPECT_EQ(e.name, ItemText(panel, e.button)) << "the button's own text is not its label's";
        EXPECT_EQ(e.name, AccessibleName(GetDlgItem(panel, e.button)));
    }

    HWND quit = GetDlgItem(panel, IDCANCEL);
    ASSERT_TRUE(PollUntil([&] { return FocusOf(panel) == quit; }, 5000)) << "the focus does not start on Quitter";
    HWND first = GetDlgItem(panel, EntryOf("Pimlo").buttonId);
    const RECT face = ScreenRect(first);
    // The panel just shown may not be on the screen yet.
    std::vector<COLORREF> unfocused;
    ASSERT_TRUE(PaintedScreenPixels(panel, face, &unfocused)) << "title 1's picture does not settle on the screen";

    std::vector<int> down;
    for (const Entry& e : shown) down.push_back(e.button);
    down.push_back(IDCANCEL);
    EXPECT_EQ(down, Walk(panel, false, down.size())) << "Tab from Quitter";
    std::vector<int> up(down.rbegin() + 1, down.rend());
    up.push_back(IDCANCEL);
    EXPECT_EQ(up, Walk(panel, true, up.size())) << "Shift+Tab from Quitter";

    // The focus shows on the picture, at least 4 pixels inside it; the rest is as before.
    ASSERT_TRUE(TypeKey(panel, VK_TAB));
    ASSERT_TRUE(PollUntil([&] { return FocusOf(panel) == first; }, 5000)) << "Tab does not reach title 1";
    std::vector<COLORREF> focused;
    ASSERT_TRUE(PaintedScreenPixels(panel, face, &focused)) << "title 1's focused picture does not settle on the screen";
    EXPECT_TRUE(focused != unfocused || PollUntil([&] { return (focused = ScreenPixels(face)) != unfocused; }, 5000))
        << "title 1's picture looks the same with the focus as without";
    const int width = face.right - face.left, height = face.bottom - face.top;
    int changed = 0;
    for (std::size_t i = 0; i < focused.size() && i < unfocused.size(); ++i) {
        if (focused[i] == unfocused[i]) continue;
        ++changed;
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        EXPECT_TRUE(x >= 4 && y >= 4 && x < width - 4 && y < height - 4)
            << "(" << x << ", " << y << ") of the " << width << "x" << height << " picture changed";
    }
    EXPECT_GT(changed, 0);

    // Enter starts the focused title, as a click does, and the panel stays.
    ASSERT_TRUE(TypeKey(panel, VK_RETURN));
    const std::string installed = kInstallRoot + "\\Pimlo\\Pimlo.exe";
    EXPECT_TRUE(PollUntil([&] { return Launched(installed); })) << "Enter did not start title 1";
    EXPECT_TRUE(Shown(panel));
    EXPECT_FALSE(setup.Await(Visible(IsMessageBox), 0)) << setup.Describe();
    // The title writes its line before it shows its window, which then takes the keyboard.
    EXPECT_TRUE(PollUntil([] {
        HWND title = FindWindowA("SampleTitle", nullptr);
        return title && IsWindowVisible(title);
    }));
    CloseSampleTitles();

    // Enter at Quitter ends the panel with the hint.
    ASSERT_TRUE(TypeKey(panel, VK_TAB, true));
    ASSERT_TRUE(PollUntil([&] { return FocusOf(panel) == quit; }, 5000)) << "Shift+Tab does not reach Quitter";
    ASSERT_TRUE(TypeKey(panel, VK_RETURN));
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << setup.Describe();
    EXPECT_FALSE(Shown(panel));
    EXPECT_EQ(kStartMenuHint, MessageBoxText(hint));
    Click(hint, IDOK);
    EXPECT_TRUE(setup.AwaitExit()) << setup.Describe();
    EXPECT_EQ(1u, LaunchRecord().size()) << "something else was started";
}

INSTANTIATE_TEST_SUITE_P(Titles, LaunchPanelByKeyboard,
                         testing::Values(KeyboardCase{"All", true}, KeyboardCase{"Titles1And3", false}),
                         [](const testing::TestParamInfo<KeyboardCase>& info) { return std::string(info.param.name); });
}  // namespace
