#pragma once
// System functions newer than the oldest system the build names, declared here since the system
// headers leave them out for it. They are called as any other, through platform/LateImports.cpp.

#include <windows.h>

extern "C" {
__declspec(dllimport) BOOL WINAPI ShutdownBlockReasonCreate(HWND window, LPCWSTR reason);
__declspec(dllimport) BOOL WINAPI ShutdownBlockReasonDestroy(HWND window);
__declspec(dllimport) BOOL WINAPI QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR name, PDWORD size);
// `informationClass` is a FILE_INFO_BY_HANDLE_CLASS, which the headers name only for Vista.
constexpr int kFileBasicInfo = 0;
constexpr int kFileDispositionInfo = 4;
constexpr int kFileAttributeTagInfo = 9;
constexpr int kFileDispositionInfoEx = 21;
__declspec(dllimport) BOOL WINAPI SetFileInformationByHandle(HANDLE file, int informationClass, LPVOID information,
                                                             DWORD size);
__declspec(dllimport) BOOL WINAPI GetFileInformationByHandleEx(HANDLE file, int informationClass, LPVOID information,
                                                               DWORD size);
__declspec(dllimport) DWORD WINAPI GetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size, DWORD flags);
// The native calls of ntdll that open and rename relative to a held folder, which no A or W
// function does. `attributes` is an OBJECT_ATTRIBUTES, `status` an IO_STATUS_BLOCK; the result
// an NTSTATUS, negative on failure.
__declspec(dllimport) LONG WINAPI NtCreateFile(HANDLE* file, ACCESS_MASK access, void* attributes, void* status,
                                               LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share,
                                               ULONG disposition, ULONG options, void* extended, ULONG extendedSize);
__declspec(dllimport) LONG WINAPI NtSetInformationFile(HANDLE file, void* status, void* information, ULONG size,
                                                       int informationClass);
__declspec(dllimport) ULONG WINAPI RtlNtStatusToDosError(LONG status);
}

// UNICODE_STRING, OBJECT_ATTRIBUTES and IO_STATUS_BLOCK, the native calls' arguments, which the
// headers give only with the driver kit's.
struct NtName {
    USHORT bytes, maximumBytes;
    const wchar_t* buffer;
};
struct NtObject {
    ULONG size;
    HANDLE root;
    NtName* name;
    ULONG attributes;
    void* security;
    void* qualityOfService;
};
struct NtStatusBlock {
    LONG status;
    ULONG_PTR information;
};
