#pragma once
// Reading a window's state from outside, without sending it anything it might be too busy to
// answer, except where noted.

#include <windows.h>

#include <string>

std::string Text(HWND w);
std::string ItemText(HWND dialog, int id);
std::string MessageBoxText(HWND box);
bool IsMessageBox(HWND w);
bool Shown(HWND w);
bool ItemShown(HWND dialog, int id);  // its own visible style, whatever its parent's
RECT ItemRect(HWND dialog, int id);   // in the dialog's client coordinates
int CheckState(HWND dialog, int id);  // asks the control, giving up after five seconds
