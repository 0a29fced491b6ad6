#pragma once
// The small notice shown while the installation works. Its window exists from construction on;
// whoever made the notice destroys the window, then deletes the object.

#include <string>

#include "platform/Dialog.h"

class CWaitDlg : public CDialog {
public:
    explicit CWaitDlg(CWnd* parent = nullptr);

    void SetCaption(const std::string& caption);
    // Shows the text, then dispatches whatever is queued so the notice is painted before the
    // long work starts.
    void ShowMessage(const std::string& text);
    // The caption last set through SetCaption.
    const std::string& GetCaption() const { return m_strCaption; }

protected:
    BOOL OnInitDialog() override;
    // Only the run removes the notice: Enter, Escape and a close request, dispatched while it
    // works, end nothing.
    void OnOK() override {}
    void OnCancel() override {}
    const MsgMap* GetMessageMap() const override;
    void OnNcLButtonDown(WPARAM, LPARAM);
    void OnChar(WPARAM, LPARAM);

    std::string m_strCaption;
};
