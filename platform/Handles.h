#pragma once
// Owners for the handles and COM pointers the program holds: none is copied, and those tied to
// one scope do not move.

#include <windows.h>
#include <objbase.h>
#include <utility>

template <class T, class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T h) : m_h(h) {}
    UniqueHandle(UniqueHandle&& o) noexcept : m_h(std::exchange(o.m_h, Traits::invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        reset(std::exchange(o.m_h, Traits::invalid()));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    T get() const { return m_h; }
    explicit operator bool() const { return m_h != Traits::invalid(); }
    void reset(T h = Traits::invalid()) {
        if (m_h != Traits::invalid()) Traits::close(m_h);
        m_h = h;
    }
    // Releases what it held before handing out the slot to be filled.
    T* put() { reset(); return &m_h; }

private:
    T m_h = Traits::invalid();
};

struct RegKeyTraits {
    static HKEY invalid() { return nullptr; }
    static void close(HKEY h) { RegCloseKey(h); }
};
using RegKey = UniqueHandle<HKEY, RegKeyTraits>;

struct FileTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};
using FileHandle = UniqueHandle<HANDLE, FileTraits>;

// Events, threads, mutexes and processes: null when there is none.
struct KernelObjectTraits {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { CloseHandle(h); }
};
using KernelObject = UniqueHandle<HANDLE, KernelObjectTraits>;

struct FindTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { FindClose(h); }
};
using FindHandle = UniqueHandle<HANDLE, FindTraits>;

struct GdiObjectTraits {
    static HGDIOBJ invalid() { return nullptr; }
    static void close(HGDIOBJ h) { DeleteObject(h); }
};
using GdiObject = UniqueHandle<HGDIOBJ, GdiObjectTraits>;

struct MemoryDcTraits {
    static HDC invalid() { return nullptr; }
    static void close(HDC h) { DeleteDC(h); }
};
using MemoryDc = UniqueHandle<HDC, MemoryDcTraits>;

struct CoTaskMemTraits {
    static void* invalid() { return nullptr; }
    static void close(void* p) { CoTaskMemFree(p); }
};
template <class T>
class CoTaskMem : public UniqueHandle<void*, CoTaskMemTraits> {
public:
    T* get() const { return static_cast<T*>(UniqueHandle::get()); }
    T** put() { return reinterpret_cast<T**>(UniqueHandle::put()); }
};

// Selects a GDI object into a DC for one scope and puts the old one back.
class SelectObjectScope {
public:
    SelectObjectScope(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(SelectObject(dc, obj)) {}
    ~SelectObjectScope() { SelectObject(m_dc, m_old); }
    SelectObjectScope(const SelectObjectScope&) = delete;
    SelectObjectScope& operator=(const SelectObjectScope&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// The paint context of one WM_PAINT, ended on leaving the scope.
class PaintDc {
public:
    explicit PaintDc(HWND hwnd) : m_hwnd(hwnd), m_dc(BeginPaint(hwnd, &m_ps)) {}
    ~PaintDc() { EndPaint(m_hwnd, &m_ps); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_hwnd;
    PAINTSTRUCT m_ps{};
    HDC m_dc;
};

template <class I>
class ComPtr {
public:
    ComPtr() = default;
    // Moves by construction only: nothing assigns one to another.
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    I* get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() {
        if (m_p) std::exchange(m_p, nullptr)->Release();
    }
    // Releases what it held before handing out the slot to be filled.
    void** put_void() { reset(); return reinterpret_cast<void**>(&m_p); }

private:
    I* m_p = nullptr;
};

// For one scope a drive without a disk fails the call instead of asking the user for one; the
// other flags of the process's error mode are kept, and the mode before comes back at the end.
class ErrorModeScope {
public:
    ErrorModeScope() : m_previous(SetErrorMode(kQuiet)) { SetErrorMode(m_previous | kQuiet); }
    ~ErrorModeScope() { SetErrorMode(m_previous); }
    ErrorModeScope(const ErrorModeScope&) = delete;
    ErrorModeScope& operator=(const ErrorModeScope&) = delete;

private:
    static constexpr UINT kQuiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    UINT m_previous;
};

// The component library for the calling thread, for one scope.
class ComInit {
public:
    ComInit() : m_hr(CoInitialize(nullptr)) {}
    ~ComInit() {
        // Balanced even when already initialised (S_FALSE); not after a failure.
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    ComInit(const ComInit&) = delete;
    ComInit& operator=(const ComInit&) = delete;

private:
    HRESULT m_hr;
};
