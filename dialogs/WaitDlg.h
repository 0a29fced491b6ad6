#pragma once
// The small notice shown while the installation works. It exists from construction on;
// whoever made it destroys its window and deletes it.

#include <string>

#include "platform/Dialog.h"

class CWaitDlg : public CDialog {
public:
    explicit CWaitDlg(CWnd* parent = nullptr);

    void SetCaption(const std::string& caption);
    // Shows the text, then dispatches whatever is queued so the notice is painted before the
    // long work starts.
    void ShowMessage(std::string& text);

protected:
    BOOL OnInitDialog() override;
    const MsgMap* GetMessageMap() const override;
    void OnNcLButtonDown(WPARAM, LPARAM);
    void OnChar(WPARAM, LPARAM);

    std::string m_strCaption;

private:
    static const MsgEntry messageEntries[];
    static const MsgMap messageMap;
};
