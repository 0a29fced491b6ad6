// Holds a file open for reading, sharing everything, as a virus scanner or the indexer does, for
// the cases that the programs wait such a hold out:
//   hold_file PATH MS EVENT   opens PATH, sets the named event EVENT once it holds it, and closes
//                             it MS milliseconds later; exit 0, or 1 when PATH cannot be opened.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (file == INVALID_HANDLE_VALUE || !held) return 1;
    SetEvent(held);
    // The hold itself, which the case times nothing by.
    Sleep(strtoul(argv[2], nullptr, 10));
    CloseHandle(file);
    return 0;
}
