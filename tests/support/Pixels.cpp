/*
 * Draws into and reads back pixels. Canvas owns a memory DC with a 32-bit bitmap selected into it,
 * and both CaptureClient and ScreenPixels fill one by BitBlt. PaintedScreenPixels forces a
 * repaint, then calls ScreenPixels until two reads in a row match; CountScreenPixels reads the
 * screen DC directly instead.
 */
#include "tests/support/Pixels.h"

#include <utility>

Canvas::Canvas(int width, int height, COLORREF fill) : m_dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so its first row in memory is the top one.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_bitmap.reset(CreateDIBSection(m_dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    m_old = SelectObject(m_dc.get(), m_bitmap.get());
    const RECT all = {0, 0, width, height};
    GdiObject brush(CreateSolidBrush(fill));
    FillRect(m_dc.get(), &all, static_cast<HBRUSH>(brush.get()));
}

// GDI won't delete a bitmap that is still selected into a DC, so the first one goes back before
// the members are destroyed, m_bitmap ahead of m_dc.
Canvas::~Canvas() { SelectObject(m_dc.get(), m_old); }

void CaptureClient(HWND window, Canvas& into) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    BitBlt(into.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

int CountScreenPixels(const RECT& area, const std::function<bool(COLORREF)>& match) {
    HDC screen = GetDC(nullptr);
    int count = 0;
    // Right and bottom are exclusive: an area from 10 to 12 covers 10 and 11, and an empty one
    // counts 0.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (match(GetPixel(screen, x, y))) ++count;
    ReleaseDC(nullptr, screen);
    return count;
}

std::vector<COLORREF> ScreenPixels(const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    std::vector<COLORREF> pixels;
    if (width <= 0 || height <= 0) return pixels;
    Canvas canvas(width, height);
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.dc(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(canvas.at(x, y));
    return pixels;
}

bool PaintedScreenPixels(HWND window, const RECT& area, std::vector<COLORREF>* pixels) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    *pixels = ScreenPixels(area);
    const DWORD start = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps to zero.
    while (GetTickCount() - start < 10000) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
        Sleep(50);
        std::vector<COLORREF> now = ScreenPixels(area);
        if (now == *pixels) return true;
        *pixels = std::move(now);
    }
    return false;
}
