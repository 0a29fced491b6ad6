#pragma once
#include "WinApp.h"

class CSetupApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
