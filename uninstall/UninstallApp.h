#pragma once
#include <string>

#include "platform/WinApp.h"

// The remover: given a title's folder name, takes that title off the machine. It has no window
// of its own, only message boxes, and none at all with the quiet switch.
class CUninstallApp : public CWinApp {
public:
    CUninstallApp();
    BOOL InitInstance() override;
    int ExitInstance() override { return m_exitCode; }

private:
    int Remove(const std::string& folder);
    // A box the user must see, unless the run is quiet.
    int Tell(const std::string& text, UINT type = MB_OK);

    bool m_quiet = false;
    int m_exitCode = 0;
};
