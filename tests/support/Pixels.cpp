#include "tests/support/Pixels.h"

Canvas::Canvas(int width, int height, COLORREF fill) : m_dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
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
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (match(GetPixel(screen, x, y))) ++count;
    ReleaseDC(nullptr, screen);
    return count;
}
