#pragma once
#include "platform/WinApp.h"

class CSetupApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
