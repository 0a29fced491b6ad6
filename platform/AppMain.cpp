#include "platform/WinApp.h"

// The process entry of a program built on the framework; its global CWinApp is already built.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    AfxWinInit(instance);
    CWinApp* app = AfxGetApp();
    // No message loop follows: whatever InitInstance returns, the process ends here.
    app->InitInstance();
    return app->ExitInstance();
}
