#pragma once
// A dialog from a template: modal or modeless, with data exchange and the base OK and Cancel.

#include "platform/Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    HWND Control(int id) const { return m_pDlgWnd->GetDlgItem(id); }

    CWnd* const m_pDlgWnd;
    const BOOL m_bSaveAndValidate;  // TRUE: controls to members
};

// A checkbox's ticked state and an integer (0 unticked, 1 ticked, 2 indeterminate).
void DDX_Check(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT idTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Disables the owner, runs the dialog until it is ended, re-enables the owner and returns
    // the end code (-1 when the dialog could not be made).
    INT_PTR DoModal();
    // Makes the window at once and returns; DestroyWindow, or else the destructor, removes it.
    BOOL Create();
    // Hides the window at once; a modal run returns when the current handler has returned.
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    const MsgMap* GetMessageMap() const override;

private:
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM) noexcept;
    BOOL InitDialog();
    bool NeedsCentring(const RECT& beforeInit) const;
    HWND Owner() const;

    const UINT m_idTemplate;
    CWnd* const m_pParent;
    bool m_bModeless = false;
};
