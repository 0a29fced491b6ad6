/*
 * Checks how dialogs are placed, ended, filled with data and given commands, using real windows
 * made from test templates. The placement and ending tests share a dialog that posts itself a
 * message during initialisation; by the time it is handled, the framework has finished placing the
 * window, and the handler records what it finds. Modal tests end the dialog from a callback in
 * that handler, because DoModal does not return until then, while modeless ones pump messages
 * until the probe has arrived. The remaining tests send messages to the controls or the dialog
 * directly and look at the members and windows afterwards.
 */
#include <gtest/gtest.h>

#include "platform/Dialog.h"
#include "platform/ResourceException.h"
#include "tests/platform/test_ids.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {
constexpr UINT WM_PROBE = WM_APP + 1;

// A dialog that reports where it stood once the framework had finished initialising it, and
// that can show or move itself during initialisation.
class ProbeDialog : public CDialog {
public:
    enum class Init { Nothing, Show, Move };
    ProbeDialog(UINT id, CWnd* parent, Init init = Init::Nothing)
        : CDialog(id, parent), m_init(init) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (m_init == Init::Show) ShowWindow(SW_SHOWNA);
        // The zero width and height are ignored because of SWP_NOSIZE; only the position changes.
        if (m_init == Init::Move)
            SetWindowPos(m_hWnd, nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Posted, not sent: a sent message would be handled here and now, before the framework
        // decides where the dialog goes.
        PostMessageA(m_hWnd, WM_PROBE, 0, 0);
        return TRUE;
    }

    // Takes every reading before it runs the callback, since the callback may end the dialog. The
    // handle is copied to hwnd so that a test can still ask about the window after the run.
    void OnProbe() {
        GetWindowRect(&rect);
        HWND owner = GetWindow(m_hWnd, GW_OWNER);
        // False as well when there is no owner, so it says something only in tests that give one.
        ownerEnabled = owner && IsWindowEnabled(owner);
        hwnd = m_hWnd;
        probed = true;
        if (onProbe) onProbe(*this);
    }

    using CDialog::EndDialog;
    HWND Hwnd() const { return m_hWnd; }

    RECT rect{};
    bool ownerEnabled = false;
    bool probed = false;
    HWND hwnd = nullptr;
    std::function<void(ProbeDialog&)> onProbe;

protected:
    const MsgMap* GetMessageMap() const override;

private:
    Init m_init;
};
MESSAGE_MAP(ProbeDialog, CDialog, OnMessage(WM_PROBE, &ProbeDialog::OnProbe))

// A plain window standing for an owner, away from the middle of the screen.
class OwnerWindow {
public:
    // Attaches the caller's object to the window, so that a dialog can be given it as parent. The
    // window's centre is at (40 + 160, 30 + 110) = (200, 140), which keeps centring on the owner
    // distinct from centring on the screen.
    explicit OwnerWindow(bool visible, CWnd* object)
        : m_hwnd(CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_CAPTION | (visible ? WS_VISIBLE : 0),
                                 40, 30, 320, 220, nullptr, nullptr, nullptr, nullptr)) {
        if (!visible) EnableWindow(m_hwnd, FALSE);
        object->SubclassWindow(m_hwnd);
    }
    ~OwnerWindow() { DestroyWindow(m_hwnd); }
    HWND get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The primary screen without the taskbar, which is the area the ScreenCentre cases measure
// against.
RECT WorkArea() {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Allows one pixel because halving drops the remainder: an inner span of 49 to 150 has its centre
// at 99, an outer one of 0 to 200 at 100.
bool CentredOn(const RECT& inner, const RECT& outer) {
    const POINT a = Centre(inner), b = Centre(outer);
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

enum class Owner { None, VisibleEnabled, HiddenDisabled };
enum class Expect { ScreenCentre, OwnerCentre, NotCentred, AtMove, AtScreenOrigin, AtTemplateOrigin };

struct CentringCase {
    const char* name;
    UINT templateId;
    bool modal;
    Owner owner;
    ProbeDialog::Init init;
    Expect expect;
    // The template's origin in dialog units, for AtTemplateOrigin.
    int x = 0, y = 0;
};

class Centring : public testing::TestWithParam<CentringCase> {};

TEST_P(Centring, FollowsTheRule) {
    const CentringCase& c = GetParam();
    // Declared before the owner window, so it is destroyed after it: the object is still there
    // while its window goes away.
    CWnd ownerObject;
    std::unique_ptr<OwnerWindow> owner;
    if (c.owner != Owner::None)
        owner = std::make_unique<OwnerWindow>(c.owner == Owner::VisibleEnabled, &ownerObject);

    ProbeDialog dlg(c.templateId, owner ? &ownerObject : nullptr, c.init);
    if (c.modal) {
        // Runs after the probe has stored the rectangle, so the position is known although the
        // window is gone when DoModal returns.
        dlg.onProbe = [](ProbeDialog& d) { d.EndDialog(IDOK); };
        ASSERT_EQ(IDOK, dlg.DoModal());
    } else {
        ASSERT_TRUE(dlg.Create());
        // Create returns with the probe still in the queue; until it is handled, dlg.rect is all
        // zeros.
        ASSERT_TRUE(PumpUntil([&] { return dlg.probed; })) << "the dialog never got its probe";
    }
    ASSERT_TRUE(dlg.probed);

    RECT ownerRect{};
    if (owner) GetWindowRect(owner->get(), &ownerRect);
    switch (c.expect) {
    case Expect::ScreenCentre:
        EXPECT_TRUE(CentredOn(dlg.rect, WorkArea())) << "left " << dlg.rect.left << " top " << dlg.rect.top;
        break;
    case Expect::OwnerCentre:
        EXPECT_TRUE(CentredOn(dlg.rect, ownerRect)) << "left " << dlg.rect.left << " top " << dlg.rect.top;
        break;
    case Expect::NotCentred:
        EXPECT_FALSE(CentredOn(dlg.rect, WorkArea()));
        // With an owner there are two places the dialog could have been centred on, and it must be
        // on neither.
        if (owner) {
            EXPECT_FALSE(CentredOn(dlg.rect, ownerRect));
        }
        break;
    case Expect::AtMove:
        EXPECT_EQ(33, dlg.rect.left);
        EXPECT_EQ(44, dlg.rect.top);
        break;
    case Expect::AtScreenOrigin:
        EXPECT_EQ(0, dlg.rect.left);
        EXPECT_EQ(0, dlg.rect.top);
        break;
    case Expect::AtTemplateOrigin: {
        // The template places the client area, and the system keeps the frame on the screen:
        // along a coordinate of 0 the window is moved in by its frame.
        RECT origin = {c.x, c.y, c.x, c.y};
        // Turns dialog units into pixels using the dialog's font: where the average character is 6
        // pixels wide, 20 units across become 20 * 6 / 4 = 30. This needs a live window, which the
        // AtTemplateOrigin cases have because they are modeless.
        MapDialogRect(dlg.hwnd, &origin);
        POINT client = {0, 0};
        ClientToScreen(dlg.hwnd, &client);
        EXPECT_FALSE(CentredOn(dlg.rect, WorkArea()));
        if (c.x) {
            EXPECT_EQ(origin.left, client.x);
        }
        if (c.y) {
            EXPECT_EQ(origin.top, client.y);
        }
        break;
    }
    }
    // A modal run has destroyed its window by itself; a modeless dialog is left to its creator.
    if (!c.modal) dlg.DestroyWindow();
}

using Init = ProbeDialog::Init;
// One non-zero template coordinate is enough to stop the centring, and so is showing or moving the
// dialog during initialisation. The same visible owner gives no centring for a modeless dialog but
// centring on the owner for a modal one, whose run keeps that owner disabled. A hidden owner is
// passed over in favour of the screen.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Centring,
    testing::Values(
        CentringCase{"OriginNoOwner", IDD_PLAIN, false, Owner::None, Init::Nothing, Expect::ScreenCentre},
        CentringCase{"OriginNoOwnerModal", IDD_PLAIN, true, Owner::None, Init::Nothing, Expect::ScreenCentre},
        CentringCase{"TemplateElsewhere", IDD_OFFSET, false, Owner::None, Init::Nothing, Expect::AtTemplateOrigin, 20, 20},
        CentringCase{"TemplateAcrossOnly", IDD_OFFSET_X, false, Owner::None, Init::Nothing, Expect::AtTemplateOrigin, 20, 0},
        CentringCase{"TemplateDownOnly", IDD_OFFSET_Y, false, Owner::None, Init::Nothing, Expect::AtTemplateOrigin, 0, 20},
        CentringCase{"AbsoluteAlignment", IDD_ABSALIGN, false, Owner::None, Init::Nothing, Expect::AtScreenOrigin},
        CentringCase{"ShownByInit", IDD_PLAIN, false, Owner::None, Init::Show, Expect::NotCentred},
        CentringCase{"MovedByInit", IDD_PLAIN, false, Owner::None, Init::Move, Expect::AtMove},
        CentringCase{"EnabledOwner", IDD_PLAIN, false, Owner::VisibleEnabled, Init::Nothing, Expect::NotCentred},
        CentringCase{"ModalOverVisibleOwner", IDD_PLAIN, true, Owner::VisibleEnabled, Init::Nothing, Expect::OwnerCentre},
        CentringCase{"HiddenDisabledOwner", IDD_PLAIN, false, Owner::HiddenDisabled, Init::Nothing, Expect::ScreenCentre}),
    [](const testing::TestParamInfo<CentringCase>& info) { return std::string(info.param.name); });

enum class Ending { ClickOk, ClickCancel, CloseBox, EndWithSeven };
struct EndCase {
    const char* name;
    Ending how;
    INT_PTR result;
};
class ModalRun : public testing::TestWithParam<EndCase> {};

TEST_P(ModalRun, DisablesOwnerHidesAtOnceAndReturnsTheEndCode) {
    const EndCase& c = GetParam();
    CWnd ownerObject;
    OwnerWindow owner(true, &ownerObject);
    ProbeDialog dlg(IDD_PLAIN, &ownerObject);
    bool hiddenAtOnce = false;
    dlg.onProbe = [&](ProbeDialog& d) {
        // Shown first, so that finding it hidden further down can only come from the ending.
        d.ShowWindow(SW_SHOWNA);
        switch (c.how) {
        case Ending::ClickOk: SendMessageA(d.GetDlgItem(IDOK), BM_CLICK, 0, 0); break;
        case Ending::ClickCancel: SendMessageA(d.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0); break;
        case Ending::CloseBox: {
            d.SendMessage(WM_CLOSE);
            // The close turns into a posted cancel command; handle it here, then look.
            MSG msg;
            // Takes only a command for this dialog from the queue. If none is waiting, the dialog
            // stays visible and the hiddenAtOnce check fails.
            if (PeekMessageA(&msg, d.Hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageA(&msg);
            break;
        }
        case Ending::EndWithSeven: d.EndDialog(7); break;
        }
        // Read while DoModal is still running: the dialog must vanish when it is ended, not later
        // when its window is destroyed.
        hiddenAtOnce = !IsWindowVisible(d.Hwnd());
    };
    EXPECT_EQ(c.result, dlg.DoModal());
    EXPECT_TRUE(dlg.probed);
    EXPECT_FALSE(dlg.ownerEnabled) << "the owner stays enabled during the modal run";
    EXPECT_TRUE(IsWindowEnabled(owner.get())) << "the owner is not enabled again";
    EXPECT_TRUE(hiddenAtOnce) << "the dialog is still visible after being ended";
    EXPECT_FALSE(IsWindow(dlg.hwnd)) << "the window outlives the modal run";
}

TEST(ModalRunOverADisabledOwner, LeavesItDisabled) {
    CWnd ownerObject;
    OwnerWindow owner(true, &ownerObject);
    // The constructor disables only hidden owners, so this visible one is disabled by hand before
    // the run starts.
    EnableWindow(owner.get(), FALSE);
    ProbeDialog dlg(IDD_PLAIN, &ownerObject);
    dlg.onProbe = [](ProbeDialog& d) { d.EndDialog(IDOK); };
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(dlg.probed);
    EXPECT_FALSE(IsWindowEnabled(owner.get())) << "the run enabled an owner it had not disabled";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ModalRun,
    testing::Values(EndCase{"Ok", Ending::ClickOk, IDOK}, EndCase{"Cancel", Ending::ClickCancel, IDCANCEL},
                    EndCase{"CloseBox", Ending::CloseBox, IDCANCEL},
                    EndCase{"EndDialog", Ending::EndWithSeven, 7}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

class CheckDialog : public CDialog {
public:
    CheckDialog() : CDialog(IDD_CONTROLS) {}
    // Serves both directions, with dx carrying which one: Create fills the checkbox from value,
    // and UpdateData(TRUE) fills value from the checkbox.
    void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, IDC_CHECK, value); }
    HWND Check() const { return GetDlgItem(IDC_CHECK); }
    int value = 0;
};

TEST(DataExchange, CheckboxFollowsTheMemberAndBack) {
    for (int initial : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "member " << initial);
        CheckDialog dlg;
        dlg.value = initial;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(initial ? BST_CHECKED : BST_UNCHECKED, SendMessageA(dlg.Check(), BM_GETCHECK, 0, 0));

        // Changes only the control. The member keeps its old value until UpdateData reads it back,
        // so the check below cannot pass without that call.
        SendMessageA(dlg.Check(), BM_SETCHECK, initial ? BST_UNCHECKED : BST_CHECKED, 0);
        dlg.UpdateData(TRUE);
        EXPECT_EQ(initial ? 0 : 1, dlg.value);
        dlg.DestroyWindow();
    }
}

// Handles OK itself and throws on the checkbox; Cancel is left to the base.
class MappedDialog : public CDialog {
public:
    MappedDialog() : CDialog(IDD_CONTROLS) {}
    void OnOwnOk() { ++okClicks; }
    // Throws from inside a message handler, to see what the dispatching code does with the
    // exception.
    void OnCheck() { AfxThrowResourceException(); }
    HWND Hwnd() const { return m_hWnd; }
    int okClicks = 0;

protected:
    const MsgMap* GetMessageMap() const override;
};
MESSAGE_MAP(MappedDialog, CDialog,
    OnClicked(IDOK, &MappedDialog::OnOwnOk),
    OnClicked(IDC_CHECK, &MappedDialog::OnCheck))

TEST(MessageMap, OwnEntriesComeFirstAndTheRestReachesTheBase) {
    MappedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // The base OK and Cancel both hide the dialog, so visibility shows whether a base handler ran;
    // that works only if it is visible to begin with.
    dlg.ShowWindow(SW_SHOWNA);
    SendMessageA(dlg.GetDlgItem(IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(1, dlg.okClicks);
    EXPECT_TRUE(IsWindowVisible(dlg.Hwnd())) << "the base OK ran as well";
    SendMessageA(dlg.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(dlg.Hwnd())) << "Cancel did not reach the base";
    dlg.DestroyWindow();
}

TEST(ResourceException, IsShownWithTheStopIconAndTheProgramGoesOn) {
    // The list of boxes belongs to the application object and outlives a single test, so it is
    // emptied before boxes are counted.
    TestApp().boxes.clear();
    MappedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // Goes straight to the dialog, so the checkbox's own window procedure is not on the stack when
    // OnCheck throws.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHECK, BN_CLICKED),
                    reinterpret_cast<LPARAM>(dlg.GetDlgItem(IDC_CHECK)));
    ASSERT_EQ(1u, TestApp().boxes.size());
    const RecordedBox& box = TestApp().boxes[0];
    EXPECT_EQ(kResourceFailed, box.text);
    // The icon and the set of buttons share one number; each mask picks out its own part.
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), box.type & MB_ICONMASK);
    EXPECT_EQ(static_cast<UINT>(MB_OK), box.type & MB_TYPEMASK);
    EXPECT_EQ("platform_tests", box.caption);

    // The window still answers.
    SendMessageA(dlg.GetDlgItem(IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(1, dlg.okClicks);
    dlg.DestroyWindow();
}
}  // namespace
