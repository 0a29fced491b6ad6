#pragma once
#include "platform/WinApp.h"

class CSetupApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override { return m_nExitCode; }

private:
    // 1 when the selection could not be shown: nothing was done, which is no success.
    int m_nExitCode = 0;
};
