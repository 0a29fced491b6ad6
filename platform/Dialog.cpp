/*
 * Runs a dialog from a resource template, modally or as a standing window, and ties the system's
 * window to the C++ object. DoModal and Create both pass the object along as the creation
 * parameter; DialogProc picks it up at WM_INITDIALOG, subclasses the window and has InitDialog
 * fill the controls and perhaps centre it. OK copies the controls back to the members before
 * ending the dialog, while Cancel ends it without copying.
 */
#include "platform/Dialog.h"

#include "platform/ResourceException.h"
#include "platform/WinApp.h"

namespace {
struct TemplateHeader {
    DWORD style;
    short x, y;
};

// Style and origin as the template gives them, plain or extended.
bool ReadTemplateHeader(UINT id, TemplateHeader* out) {
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const auto* bytes = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes) return false;
    const WORD* words = reinterpret_cast<const WORD*>(bytes);
    // A plain template begins with its style, which would have to be 0xFFFF0001 to be taken for an
    // extended one.
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    // DLGTEMPLATEEX: version, signature, help ID, extended style, style, items, x, y.
    // DLGTEMPLATE: style, extended style, items, x, y.
    const BYTE* style = bytes + (extended ? 12 : 0);
    // x follows the item count: 12 + 4 + 2 = 18 when extended, 4 + 4 + 2 = 10 when plain.
    const BYTE* origin = bytes + (extended ? 18 : 10);
    CopyMemory(&out->style, style, sizeof(DWORD));
    CopyMemory(&out->x, origin, sizeof(short));
    CopyMemory(&out->y, origin + 2, sizeof(short));
    return true;
}
}  // namespace

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND control = dx->Control(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// These point to virtual functions, so a derived class's OnOK or OnCancel runs without a map entry
// of its own.
MESSAGE_MAP(CDialog, CWnd,
    OnClicked(IDOK, &CDialog::OnOK),
    OnClicked(IDCANCEL, &CDialog::OnCancel))

CDialog::CDialog(UINT idTemplate, CWnd* parent) : m_idTemplate(idTemplate), m_pParent(parent) {}

CDialog::~CDialog() {
    // The derived part is already gone here, so virtual calls made while the window is destroyed
    // end at this class's versions.
    if (m_bModeless && m_hWnd) ::DestroyWindow(m_hWnd);
}

HWND CDialog::Owner() const {
    if (m_pParent) return m_pParent->GetSafeHwnd();
    CWnd* main = AfxGetMainWnd();
    return main && main != this ? main->GetSafeHwnd() : nullptr;
}

INT_PTR CDialog::DoModal() {
    HWND owner = Owner();
    const bool wasEnabled = owner && IsWindowEnabled(owner);
    // Done before the window exists: NeedsCentring, which runs during WM_INITDIALOG, centres an
    // owned dialog only if its owner is disabled.
    if (wasEnabled) EnableWindow(owner, FALSE);
    const INT_PTR result = DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_idTemplate),
                                           owner, &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    // The system's EndDialog enables the owner whatever it was before; one that was disabled stays so.
    if (owner) EnableWindow(owner, wasEnabled);
    return result;
}

BOOL CDialog::Create() {
    m_bModeless = true;
    return CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_idTemplate), Owner(),
                              &CDialog::DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) noexcept {
    // Everything after WM_INITDIALOG reaches the object through its subclassed window procedure.
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->SubclassWindow(hwnd);
    // The function is noexcept, so an exception not caught here would end the program.
    try {
        return dialog->InitDialog();
    } catch (const CResourceException&) {
        AfxGetApp()->ReportResourceException();
        return TRUE;
    }
}

BOOL CDialog::InitDialog() {
    RECT before;
    // Taken before OnInitDialog, so that a move made there shows and is respected.
    GetWindowRect(&before);
    const BOOL result = OnInitDialog();
    if (NeedsCentring(before)) CenterWindow();
    return result;
}

bool CDialog::NeedsCentring(const RECT& before) const {
    TemplateHeader header;
    if (!ReadTemplateHeader(m_idTemplate, &header)) return false;
    if (header.x != 0 || header.y != 0) return false;
    if (header.style & (DS_CENTER | DS_ABSALIGN)) return false;
    if (IsWindowVisible(m_hWnd)) return false;
    RECT after;
    GetWindowRect(&after);
    // Only the corner counts: a dialog that OnInitDialog merely resized is still centred.
    if (after.left != before.left || after.top != before.top) return false;
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    return !owner || !IsWindowEnabled(owner);
}

void CDialog::EndDialog(int result) {
    ::EndDialog(m_hWnd, result);
    // The system hides an ended dialog as well; this makes it so for modeless ones too.
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    // An override must set its members before calling this, or the controls show the earlier
    // values.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
