#pragma once
// The program's calls to one system function sent elsewhere for one scope: for what Wine does
// otherwise than Windows, or what no test may really do.

#include <windows.h>

class ImportSwap {
public:
    // `slot` is the import slot of the function, named by its symbol (`__imp__Name@N`).
    ImportSwap(void*& slot, void* to) : m_slot(slot), m_real(Exchange(slot, to)) {}
    ~ImportSwap() { Exchange(m_slot, m_real); }
    ImportSwap(const ImportSwap&) = delete;
    ImportSwap& operator=(const ImportSwap&) = delete;

    // The system's own function, for a replacement that hands calls on.
    void* real() const { return m_real; }

private:
    static void* Exchange(void*& slot, void* to) {
        DWORD protection = 0;
        VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection);
        void* was = slot;
        slot = to;
        VirtualProtect(&slot, sizeof slot, protection, &protection);
        return was;
    }

    void*& m_slot;
    void* m_real;
};
