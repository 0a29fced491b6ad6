// shell32 and ole32 are loaded at the program's first call into them, from System32 by full
// path, once the DLL search no longer looks beside the program. Imported the usual way they
// would be loaded before any code of ours runs, and what they import in turn with them (Wine
// took shlwapi's shcore from the program's folder). Each entry below stands in for the
// import-table slot that a call through the system's headers jumps through. The functions of
// Vista that user32, kernel32 and advapi32 have, and ntdll's native calls (declared in
// LateImports.h where the system's headers leave them out), are found the same way, so that the
// program still starts where they are missing and imports nothing beyond its five DLLs.

#include "platform/LateImports.h"
#include "platform/PathLimits.h"

#include <shlobj.h>

#include <string>

namespace {
template <class F>
F SystemFunction(const char* dll, const char* name) {
    char folder[kMaxAnsiPathBytes];
    const UINT n = GetSystemDirectoryA(folder, kMaxAnsiPathBytes);
    if (n == 0 || n >= kMaxAnsiPathBytes) return nullptr;
    // Kept loaded for the rest of the process, as an imported DLL would be.
    HMODULE module = LoadLibraryA((std::string(folder, n) + "\\" + dll).c_str());
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

HRESULT WINAPI LateSHGetSpecialFolderLocation(HWND owner, int folder, PIDLIST_ABSOLUTE* list) {
    static const auto f = SystemFunction<decltype(&SHGetSpecialFolderLocation)>("shell32.dll", "SHGetSpecialFolderLocation");
    if (f) return f(owner, folder, list);
    *list = nullptr;
    return E_FAIL;
}

BOOL WINAPI LateSHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
    static const auto f = SystemFunction<decltype(&SHGetPathFromIDListW)>("shell32.dll", "SHGetPathFromIDListW");
    return f ? f(list, path) : FALSE;
}

HRESULT WINAPI LateSHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path) {
    static const auto f = SystemFunction<decltype(&SHGetFolderPathW)>("shell32.dll", "SHGetFolderPathW");
    return f ? f(owner, folder, token, flags, path) : E_FAIL;
}

HRESULT WINAPI LateCoInitialize(LPVOID reserved) {
    static const auto f = SystemFunction<decltype(&CoInitialize)>("ole32.dll", "CoInitialize");
    return f ? f(reserved) : E_FAIL;
}

void WINAPI LateCoUninitialize() {
    static const auto f = SystemFunction<decltype(&CoUninitialize)>("ole32.dll", "CoUninitialize");
    if (f) f();
}

HRESULT WINAPI LateCoCreateInstance(REFCLSID cls, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
    static const auto f = SystemFunction<decltype(&CoCreateInstance)>("ole32.dll", "CoCreateInstance");
    if (f) return f(cls, outer, context, iid, object);
    *object = nullptr;
    return E_FAIL;
}

HRESULT WINAPI LateCreateStreamOnHGlobal(HGLOBAL memory, BOOL free, LPSTREAM* stream) {
    static const auto f = SystemFunction<decltype(&CreateStreamOnHGlobal)>("ole32.dll", "CreateStreamOnHGlobal");
    if (f) return f(memory, free, stream);
    *stream = nullptr;
    return E_FAIL;
}

void WINAPI LateCoTaskMemFree(LPVOID p) {
    static const auto f = SystemFunction<decltype(&CoTaskMemFree)>("ole32.dll", "CoTaskMemFree");
    if (f) f(p);
}

BOOL WINAPI LateShutdownBlockReasonCreate(HWND window, LPCWSTR reason) {
    static const auto f = SystemFunction<decltype(&ShutdownBlockReasonCreate)>("user32.dll", "ShutdownBlockReasonCreate");
    return f ? f(window, reason) : FALSE;
}

BOOL WINAPI LateShutdownBlockReasonDestroy(HWND window) {
    static const auto f = SystemFunction<decltype(&ShutdownBlockReasonDestroy)>("user32.dll", "ShutdownBlockReasonDestroy");
    return f ? f(window) : FALSE;
}

BOOL WINAPI LateQueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR name, PDWORD size) {
    static const auto f = SystemFunction<decltype(&QueryFullProcessImageNameA)>("kernel32.dll", "QueryFullProcessImageNameA");
    return f ? f(process, flags, name, size) : FALSE;
}

BOOL WINAPI LateSetFileInformationByHandle(HANDLE file, int informationClass, LPVOID information, DWORD size) {
    static const auto f = SystemFunction<decltype(&SetFileInformationByHandle)>("kernel32.dll", "SetFileInformationByHandle");
    return f ? f(file, informationClass, information, size) : FALSE;
}

DWORD WINAPI LateGetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size, DWORD flags) {
    static const auto f = SystemFunction<decltype(&GetFinalPathNameByHandleW)>("kernel32.dll", "GetFinalPathNameByHandleW");
    return f ? f(file, path, size, flags) : 0;
}

BOOL WINAPI LateGetFileInformationByHandleEx(HANDLE file, int informationClass, LPVOID information, DWORD size) {
    static const auto f =
        SystemFunction<decltype(&GetFileInformationByHandleEx)>("kernel32.dll", "GetFileInformationByHandleEx");
    return f ? f(file, informationClass, information, size) : FALSE;
}

// STATUS_PROCEDURE_NOT_FOUND: what a call of a function the system lacks answers.
constexpr LONG kNoSuchCall = static_cast<LONG>(0xC000007A);

LONG WINAPI LateNtCreateFile(HANDLE* file, ACCESS_MASK access, void* attributes, void* status,
                             LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share, ULONG disposition,
                             ULONG options, void* extended, ULONG extendedSize) {
    static const auto f = SystemFunction<decltype(&NtCreateFile)>("ntdll.dll", "NtCreateFile");
    return f ? f(file, access, attributes, status, allocation, fileAttributes, share, disposition, options, extended,
                 extendedSize)
             : kNoSuchCall;
}

LONG WINAPI LateNtSetInformationFile(HANDLE file, void* status, void* information, ULONG size, int informationClass) {
    static const auto f = SystemFunction<decltype(&NtSetInformationFile)>("ntdll.dll", "NtSetInformationFile");
    return f ? f(file, status, information, size, informationClass) : kNoSuchCall;
}

ULONG WINAPI LateRtlNtStatusToDosError(LONG status) {
    static const auto f = SystemFunction<decltype(&RtlNtStatusToDosError)>("ntdll.dll", "RtlNtStatusToDosError");
    return f ? f(status) : ERROR_PROC_NOT_FOUND;
}

BOOL WINAPI LateCreateProcessWithTokenW(HANDLE token, DWORD logonFlags, LPCWSTR application, LPWSTR commandLine,
                                        DWORD creationFlags, LPVOID environment, LPCWSTR folder,
                                        LPSTARTUPINFOW startup, LPPROCESS_INFORMATION started) {
    static const auto f = SystemFunction<decltype(&CreateProcessWithTokenW)>("advapi32.dll", "CreateProcessWithTokenW");
    if (f) return f(token, logonFlags, application, commandLine, creationFlags, environment, folder, startup, started);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}
}  // namespace

// The slots' names are those the import libraries give them (stdcall, 32-bit).
extern "C" {
void* g_SHGetSpecialFolderLocation __asm__("__imp__SHGetSpecialFolderLocation@12") =
    reinterpret_cast<void*>(&LateSHGetSpecialFolderLocation);
void* g_SHGetPathFromIDListW __asm__("__imp__SHGetPathFromIDListW@8") =
    reinterpret_cast<void*>(&LateSHGetPathFromIDListW);
void* g_SHGetFolderPathW __asm__("__imp__SHGetFolderPathW@20") = reinterpret_cast<void*>(&LateSHGetFolderPathW);
void* g_CoInitialize __asm__("__imp__CoInitialize@4") = reinterpret_cast<void*>(&LateCoInitialize);
void* g_CoUninitialize __asm__("__imp__CoUninitialize@0") = reinterpret_cast<void*>(&LateCoUninitialize);
void* g_CoCreateInstance __asm__("__imp__CoCreateInstance@20") = reinterpret_cast<void*>(&LateCoCreateInstance);
void* g_CoTaskMemFree __asm__("__imp__CoTaskMemFree@4") = reinterpret_cast<void*>(&LateCoTaskMemFree);
void* g_CreateStreamOnHGlobal __asm__("__imp__CreateStreamOnHGlobal@12") =
    reinterpret_cast<void*>(&LateCreateStreamOnHGlobal);
void* g_ShutdownBlockReasonCreate __asm__("__imp__ShutdownBlockReasonCreate@8") =
    reinterpret_cast<void*>(&LateShutdownBlockReasonCreate);
void* g_ShutdownBlockReasonDestroy __asm__("__imp__ShutdownBlockReasonDestroy@4") =
    reinterpret_cast<void*>(&LateShutdownBlockReasonDestroy);
void* g_QueryFullProcessImageNameA __asm__("__imp__QueryFullProcessImageNameA@16") =
    reinterpret_cast<void*>(&LateQueryFullProcessImageNameA);
void* g_SetFileInformationByHandle __asm__("__imp__SetFileInformationByHandle@16") =
    reinterpret_cast<void*>(&LateSetFileInformationByHandle);
void* g_GetFinalPathNameByHandleW __asm__("__imp__GetFinalPathNameByHandleW@16") =
    reinterpret_cast<void*>(&LateGetFinalPathNameByHandleW);
void* g_GetFileInformationByHandleEx __asm__("__imp__GetFileInformationByHandleEx@16") =
    reinterpret_cast<void*>(&LateGetFileInformationByHandleEx);
void* g_NtCreateFile __asm__("__imp__NtCreateFile@44") = reinterpret_cast<void*>(&LateNtCreateFile);
void* g_NtSetInformationFile __asm__("__imp__NtSetInformationFile@20") =
    reinterpret_cast<void*>(&LateNtSetInformationFile);
void* g_RtlNtStatusToDosError __asm__("__imp__RtlNtStatusToDosError@4") =
    reinterpret_cast<void*>(&LateRtlNtStatusToDosError);
void* g_CreateProcessWithTokenW __asm__("__imp__CreateProcessWithTokenW@36") =
    reinterpret_cast<void*>(&LateCreateProcessWithTokenW);
}

// The import libraries' stubs, which jump through the slots. Optimised across files, the
// program's code names the functions themselves before it is turned into calls through the
// slots: with these the linker finds them here, and takes no entry of an import library, which
// would put the DLL back among the static imports.
#define LATE_STUB(name) ".globl _" name "\n_" name ": jmp *__imp__" name "\n"
__asm__(".text\n"
        LATE_STUB("SHGetSpecialFolderLocation@12")
        LATE_STUB("SHGetPathFromIDListW@8")
        LATE_STUB("SHGetFolderPathW@20")
        LATE_STUB("CoInitialize@4")
        LATE_STUB("CoUninitialize@0")
        LATE_STUB("CoCreateInstance@20")
        LATE_STUB("CoTaskMemFree@4")
        LATE_STUB("CreateStreamOnHGlobal@12")
        LATE_STUB("ShutdownBlockReasonCreate@8")
        LATE_STUB("ShutdownBlockReasonDestroy@4")
        LATE_STUB("QueryFullProcessImageNameA@16")
        LATE_STUB("SetFileInformationByHandle@16")
        LATE_STUB("GetFinalPathNameByHandleW@16")
        LATE_STUB("GetFileInformationByHandleEx@16")
        LATE_STUB("NtCreateFile@44")
        LATE_STUB("NtSetInformationFile@20")
        LATE_STUB("RtlNtStatusToDosError@4")
        LATE_STUB("CreateProcessWithTokenW@36"));
