// The setup runs elevated from wherever it was copied: a DLL beside it or in the current
// directory must never be loaded. Part of the program itself, not of a library, so that it
// is always linked in.

#include <windows.h>

namespace {
template <class F>
F KernelFunction(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// Ahead of every other constructor, so before the framework loads or creates anything.
__attribute__((constructor(101))) void LoadDllsFromSystem32Only() {
    // Vista and 7 have it only with the loader update.
    if (auto set = KernelFunction<BOOL(WINAPI*)(DWORD)>("SetDefaultDllDirectories"))
        if (set(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // Without it, at least not the current directory.
    if (auto set = KernelFunction<BOOL(WINAPI*)(LPCSTR)>("SetDllDirectoryA")) set("");
}
}  // namespace
