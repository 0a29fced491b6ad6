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

    // While one lives, the notice refuses a logoff or a restart, and the shutdown screen names
    // the installation as the reason. It ends before the notice's window does.
    class ShutdownBlock {
    public:
        explicit ShutdownBlock(CWaitDlg& notice);
        ~ShutdownBlock();
        ShutdownBlock(const ShutdownBlock&) = delete;
        ShutdownBlock& operator=(const ShutdownBlock&) = delete;

    private:
        CWaitDlg& m_notice;
        BOOL m_bReasonShown;
    };

protected:
    BOOL OnInitDialog() override;
    // Only the run removes the notice: Enter, Escape and a close request, dispatched while it
    // works, end nothing.
    void OnOK() override {}
    void OnCancel() override {}
    const MsgMap* GetMessageMap() const override;
    void OnNcLButtonDown(WPARAM, LPARAM);
    void OnChar(WPARAM, LPARAM);
    LRESULT OnQueryEndSession();

    std::string m_strCaption;
    bool m_bBlockShutdown = false;
};
