#pragma once
// The title selection dialog, the program's main window. Its OK handler is the installation
// run; the installation operations it carries are defined in install/.

#include <string>
#include <utility>

#include "install/Catalogue.h"
#include "platform/Dialog.h"
#include "platform/HeldFolder.h"
#include "platform/Handles.h"

class CSetupDlg : public CDialog {
public:
    explicit CSetupDlg(CWnd* parent = nullptr);
    // Keeps `name` until the run's work is done, before the launch panel shows.
    void HoldWhileWorking(KernelObject name) { m_workName = std::move(name); }

    // Installation operations. They use no member of the dialog and reach one another only
    // through these virtuals, so a derived class can replace any of them.
    virtual LONG GetProgramFilesDir(std::string& out);
    virtual std::string GetSourceRoot();
    virtual std::string GetWindowsDrive();
    virtual std::string GetProgramsFolder();
    // Writes the shortcut `linkPath`, a file in the held `folder`, without writing through any
    // file at its name.
    virtual HRESULT CreateShortcut(const std::string& description, const std::string& target,
                                   const HeldFolder& folder, const std::string& linkPath,
                                   const std::string& iconPath, const std::string& arguments);
    virtual BOOL CreateDirectoryTree(const std::string& path);
    virtual BOOL DirectoryExists(const std::string& path);
    virtual BOOL MakeDirectory(const std::string& path);
    // The install root (a folder with its trailing separator) opened in the folder it is in, taken
    // as it is, and held; made when `make` says so. One that cannot be opened is told as a path
    // that fails.
    HeldFolder HoldInstallRoot(const std::string& installRoot, bool make);
    virtual std::string InstallTitle(std::string sourceRoot, std::string installRoot,
                                     std::string folderName, std::string displayName,
                                     BOOL copyFiles);

protected:
    // The person at the desk, looked up as the run begins: their Programs folder gets the
    // shortcuts, made as them, and the panel starts the titles as them. Null where no shell runs:
    // then the setup's own account stands in.
    KernelObject m_deskUser;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    const MsgMap* GetMessageMap() const override;

    void OnSysCommand(WPARAM, LPARAM);
    void OnPaint();
    LRESULT OnQueryDragIcon();

    std::string m_strTitle1;
    std::string m_strTitle2;
    std::string m_strTitle3;
    std::string m_strCancel;
    int m_bInstall1 = 1;
    int m_bInstall2 = 1;
    int m_bInstall3 = 1;
    HICON m_hIcon;

private:
    // Each title's tick and display name, in catalogue order.
    static int CSetupDlg::* const kInstall[];
    static std::string CSetupDlg::* const kTitles[];

    bool m_bRunning = false;
    KernelObject m_workName;
    // Whether this run has put the remover in place, or tried to: the disc is read for it once.
    bool m_bRemoverTried = false;
    // The program on the medium that the run copies next, read ahead while a title's shortcut and
    // entry are written; empty when no copy follows.
    std::string m_strReadAhead;
};
