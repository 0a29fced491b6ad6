#pragma once
// The system's link object with chosen setters made to fail, registered for this process in
// place of the real class. Wine's link object accepts every value the setters get, so a
// failing step cannot be produced otherwise.

#include <shlobj.h>

#include <set>
#include <string>

class FailingShellLinkClass {
public:
    // Setters named here ("SetPath", "SetWorkingDirectory", "SetDescription", "SetIconLocation",
    // "SetArguments") fail
    // with E_FAIL; everything else goes to the real object. "CreateInstance" makes the class
    // give no object, "IPersistFile" or "IPersistStream" the object give no such interface.
    explicit FailingShellLinkClass(std::set<std::string> failing);
    ~FailingShellLinkClass();
    FailingShellLinkClass(const FailingShellLinkClass&) = delete;
    FailingShellLinkClass& operator=(const FailingShellLinkClass&) = delete;

private:
    DWORD m_cookie = 0;
    IClassFactory* m_factory = nullptr;
};
