#pragma once
// The panel that ends the installation: a picture button per installed title and the demo.

#include <string>
#include <utility>

#include "install/Catalogue.h"
#include "platform/BitmapButton.h"
#include "platform/Dialog.h"

class CLaunchDlg : public CDialog {
public:
    // Loads the button images; a missing one raises CResourceException.
    explicit CLaunchDlg(CWnd* parent = nullptr);

    // Shows and places one entry's button and label below the previous one, from the message
    // control's rectangle L, T, R, B in the panel's client coordinates.
    void PlaceLaunchEntry(int& y, int step, UINT buttonId, UINT labelId, UINT textId, int L, int T,
                          int R, int B, CBitmapButton& button);

    // Filled by the installation run before the panel is shown.
    int m_bInstall1 = 0;
    int m_bInstall2 = 0;
    int m_bInstall3 = 0;
    std::string m_strProgram1;
    std::string m_strProgram2;
    std::string m_strProgram3;
    std::string m_strProgramDemo;
    // The person at the desk, whom the entries are started as; null: as the setup itself.
    HANDLE m_hDeskUser = nullptr;
    // The same members in catalogue order: a title's tick, and every entry's program.
    static int CLaunchDlg::* const kInstalled[];
    static std::string CLaunchDlg::* const kPrograms[];

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    const MsgMap* GetMessageMap() const override;
    // A click on the picture button of catalogue entry `I` starts that entry's program.
    template <int I>
    void OnLaunch();

    CBitmapButton m_btnTitle1;
    CBitmapButton m_btnTitle2;
    CBitmapButton m_btnTitle3;
    CBitmapButton m_btnDemo;
    std::string m_strMessage;
    std::string m_strExitMessage;

private:
    // Every entry's button, in catalogue order.
    static CBitmapButton CLaunchDlg::* const kButtons[];
    template <int... I>
    const MsgMap* LaunchMap(std::integer_sequence<int, I...>) const;
    // Whether catalogue entry `entry` has its place on the panel.
    bool Shown(int entry) const;
    // Whether a removal has taken the title `entry` off since the panel showed.
    bool TakenOff(int entry) const;

    bool m_bClosing = false;
    // Each entry's place in the list of installed programs when the panel showed.
    bool m_bListed[kEntryCount] = {};
};
