#include "dialogs/LaunchDlg.h"

#include <iterator>
#include <utility>
#include <vector>

#include "install/Catalogue.h"
#include "install/UninstallEntry.h"
#include "platform/Handles.h"
#include "platform/ResourceException.h"
#include "platform/WinApp.h"
#include "res/resource.h"

namespace {
constexpr DWORD kStartFlags = CREATE_DEFAULT_ERROR_MODE;

std::vector<wchar_t> Wide(const std::string& text) {
    std::vector<wchar_t> wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0)) + 1);
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

// Started as the person at the desk, not elevated, from a primary token of the shell's own.
bool StartAs(HANDLE user, const std::string& program, const std::string& commandLine, const std::string& folder,
             PROCESS_INFORMATION& started) {
    HANDLE primary = nullptr;
    if (!user || !DuplicateTokenEx(user, TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, nullptr,
                                   SecurityImpersonation, TokenPrimary, &primary))
        return false;
    const KernelObject token(primary);
    std::vector<wchar_t> line = Wide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    return CreateProcessWithTokenW(token.get(), 0, Wide(program).data(), line.data(), kStartFlags, nullptr,
                                   Wide(folder).data(), &startup, &started) != FALSE;
}

// By its full path, and quoted as its own first argument, so that a path with spaces starts that
// program and no prefix of it; in its own folder, where a title finds its files by relative paths;
// with the system's default error mode, never the process's: a demo on the disc must have the
// system's prompt for the disc for all its life. As the person at the desk when there is one and
// the system lets it, else as the setup itself. An entry without a program starts nothing, and a
// start that fails shows nothing.
void Launch(const std::string& program, HANDLE user) {
    if (program.empty()) return;
    std::string commandLine = "\"" + program + "\"";
    const std::string folder = paths::FolderOf(program);
    PROCESS_INFORMATION started{};
    if (!StartAs(user, program, commandLine, folder, started)) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWMAXIMIZED;
        CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, kStartFlags, nullptr,
                       folder.c_str(), &startup, &started);
    }
    // Nothing waits for the title: its handles go at once, none when it did not start.
    const KernelObject thread(started.hThread), process(started.hProcess);
}
}  // namespace

int CLaunchDlg::* const CLaunchDlg::kInstalled[] = {
    &CLaunchDlg::m_bInstall1, &CLaunchDlg::m_bInstall2, &CLaunchDlg::m_bInstall3};
std::string CLaunchDlg::* const CLaunchDlg::kPrograms[] = {
    &CLaunchDlg::m_strProgram1, &CLaunchDlg::m_strProgram2, &CLaunchDlg::m_strProgram3,
    &CLaunchDlg::m_strProgramDemo};
CBitmapButton CLaunchDlg::* const CLaunchDlg::kButtons[] = {
    &CLaunchDlg::m_btnTitle1, &CLaunchDlg::m_btnTitle2, &CLaunchDlg::m_btnTitle3, &CLaunchDlg::m_btnDemo};

template <int I>
void CLaunchDlg::OnLaunch() {
    if (!TakenOff(I)) Launch(this->*kPrograms[I], m_hDeskUser);
}

// A click on each entry's picture button starts that entry.
template <int... I>
const MsgMap* CLaunchDlg::LaunchMap(std::integer_sequence<int, I...>) const {
    static const MsgEntry entries[] = {OnClicked(kCatalogue[I].buttonId, &CLaunchDlg::OnLaunch<I>)...};
    static const MsgMap map = MakeMsgMap(CDialog::GetMessageMap(), entries);
    return &map;
}

const MsgMap* CLaunchDlg::GetMessageMap() const { return LaunchMap(std::make_integer_sequence<int, kEntryCount>()); }

CLaunchDlg::CLaunchDlg(CWnd* parent) : CDialog(IDD_LAUNCH, parent) {
    static_assert(std::size(kInstalled) == kTitleCount, "one tick per title");
    static_assert(std::size(kPrograms) == kEntryCount, "one program per catalogue entry");
    static_assert(std::size(kButtons) == kEntryCount, "one button per catalogue entry");
    for (int i = 0; i < kEntryCount; ++i) {
        const CatalogueEntry& e = kCatalogue[i];
        if (!(this->*kButtons[i]).LoadBitmaps(e.imageNormal, e.imagePressed, e.imageFocused))
            AfxThrowResourceException();
    }
}

BOOL CLaunchDlg::OnInitDialog() {
    // The entries close up over the template places of absent ones, whose labels stay shown;
    // each control keeps to what is not covered by the ones above it.
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SetWindowLongA(child, GWL_STYLE, GetWindowLongA(child, GWL_STYLE) | WS_CLIPSIBLINGS);

    SetDlgItemText(IDCANCEL, LoadResString(IDS_QUIT));
    int y = 14;
    // In the panel's own coordinates, so that the entries do not follow the panel across the screen.
    RECT message;
    ::GetWindowRect(GetDlgItem(IDC_LAUNCH_MESSAGE), &message);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&message), 2);
    for (int i = 0; i < kEntryCount; ++i) {
        const CatalogueEntry& e = kCatalogue[i];
        if (Shown(i))
            PlaceLaunchEntry(y, 64, e.buttonId, e.labelId, e.labelTextId, message.left, message.top,
                             message.right, message.bottom, this->*kButtons[i]);
    }
    // What is listed now: a removal beside the panel may take it off.
    for (int i = 0; i < kEntryCount; ++i)
        m_bListed[i] = kCatalogue[i].copyFiles && Shown(i) && uninstall::HasEntry(kCatalogue[i].folder);
    // The demo's label reaches across Quitter; above the labels, Quitter clips them instead.
    HWND above = GetDlgItem(IDCANCEL);
    ::BringWindowToTop(above);
    // Tab follows the z-order, which the layout left upside down: below Quitter the entries go
    // back to catalogue order, so Tab goes from Quitter down the panel and round again. Nothing
    // of theirs overlaps, so nothing drawn changes.
    for (int i = 0; i < kEntryCount; ++i) {
        if (!Shown(i)) continue;
        for (HWND control : {GetDlgItem(kCatalogue[i].buttonId), GetDlgItem(kCatalogue[i].labelId)}) {
            ::SetWindowPos(control, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            above = control;
        }
    }
    m_strMessage = LoadResString(IDS_INSTALL_DONE);
    m_strExitMessage = LoadResString(IDS_START_MENU_HINT);
    SetDlgItemText(IDC_LAUNCH_MESSAGE, m_strMessage);
    return TRUE;
}

void CLaunchDlg::PlaceLaunchEntry(int& y, int step, UINT buttonId, UINT labelId, UINT textId,
                                  int L, int T, int R, int B, CBitmapButton& button) {
    const int h = B - T;
    const int w = R - L;
    const int dy = (3 * h) / 2;
    const int x = L / 3;

    HWND control = GetDlgItem(buttonId);
    // Shown with command 3 as the layout always was; the move below sets its place and size.
    ::ShowWindow(control, SW_SHOWMAXIMIZED);
    ::MoveWindow(control, x, y + dy, w, h, TRUE);
    ::BringWindowToTop(control);

    HWND label = GetDlgItem(labelId);
    // The same for the label: the maximised size never shows, as the move follows at once.
    ::ShowWindow(label, SW_SHOWMAXIMIZED);
    ::MoveWindow(label, x + 80, y + dy + 10, w + 200, h / 3, TRUE);
    ::BringWindowToTop(label);

    button.SubclassDlgItem(buttonId, this);
    button.SizeToContent();
    const std::string name = LoadResString(textId);
    SetDlgItemText(labelId, name);
    // What a screen reader announces for the picture; the button never paints it.
    SetDlgItemText(buttonId, name);
    y += step;
}

bool CLaunchDlg::Shown(int entry) const {
    // The entry that is not copied, the demo, is always there.
    return !kCatalogue[entry].copyFiles || this->*kInstalled[entry];
}

// The panel lets the machine's name go: a removal may run beside it. What it took off starts
// nothing, not even a program of the user's left in the title's folder.
bool CLaunchDlg::TakenOff(int entry) const {
    return m_bListed[entry] && !uninstall::HasEntry(kCatalogue[entry].folder);
}

// Enter at a picture button, which is no push button, comes as IDOK: it starts that entry, as
// Space and a click do. Anywhere else it closes the panel, as before.
void CLaunchDlg::OnOK() {
    HWND focus = ::GetFocus();
    for (int i = 0; i < kEntryCount; ++i)
        if (focus && (this->*kButtons[i]).GetSafeHwnd() == focus) {
            if (!TakenOff(i)) Launch(this->*kPrograms[i], m_hDeskUser);
            return;
        }
    OnCancel();
}

void CLaunchDlg::OnCancel() {
    // A second Quit queued behind the first must not bring a second hint.
    if (m_bClosing) return;
    m_bClosing = true;
    CDialog::OnCancel();
    MessageBox(m_strExitMessage, SETUP_CAPTION, MB_ICONINFORMATION | MB_OK);
}
