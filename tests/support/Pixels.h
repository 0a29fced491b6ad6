#pragma once
// Reading back what was drawn: a surface of our own, and counts of pixels on the screen.

#include <windows.h>

#include <functional>

#include "platform/Handles.h"

// A 32-bit surface, filled with `fill`, to draw on and read back.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(0, 0, 0));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return m_dc.get(); }
    COLORREF at(int x, int y) const { return GetPixel(m_dc.get(), x, y) & 0xFFFFFF; }

private:
    MemoryDc m_dc;
    GdiObject m_bitmap;
    HGDIOBJ m_old;
};

// A copy of what the window's client area shows now.
void CaptureClient(HWND window, Canvas& into);

// Pixels of the screen inside `area` (screen coordinates) that satisfy `match`.
int CountScreenPixels(const RECT& area, const std::function<bool(COLORREF)>& match);
