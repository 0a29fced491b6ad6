#pragma once
// Reading back what was drawn: a surface of our own, and counts of pixels on the screen.

#include <windows.h>

#include <functional>
#include <vector>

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

// The pixels of the screen inside `area`, row by row.
std::vector<COLORREF> ScreenPixels(const RECT& area);

// The same once what `window` (of another process) has drawn there is on the screen: it is made
// to paint at once, and the screen is read until two reads, a round trip to the window's thread
// apart, agree. Wine shows a window's painting only when its thread next waits for input, so a
// window just shown or just changed may still show what was there before. False when the reads
// still differed after 10 s; `pixels` then holds the last.
bool PaintedScreenPixels(HWND window, const RECT& area, std::vector<COLORREF>* pixels);
