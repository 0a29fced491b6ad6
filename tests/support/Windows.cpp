#include "tests/support/Windows.h"

// Message boxes keep their text in a static control: 0xFFFF on Windows, 100 in Wine.
bool IsMessageBox(HWND w) { return GetDlgItem(w, 0xFFFF) || GetDlgItem(w, 100); }
bool Shown(HWND w) { return IsWindowVisible(w) != FALSE; }

std::string Text(HWND w) {
    // Reads the stored text without a message, so a busy setup cannot block the driver.
    char text[1024] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

std::string MessageBoxText(HWND box) {
    HWND text = GetDlgItem(box, 0xFFFF);
    return Text(text ? text : GetDlgItem(box, 100));
}

bool ItemShown(HWND dialog, int id) {
    return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

RECT ItemRect(HWND dialog, int id) {
    RECT rc = {};
    GetWindowRect(GetDlgItem(dialog, id), &rc);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

int CheckState(HWND dialog, int id) {
    DWORD_PTR state = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return static_cast<int>(state);
}
