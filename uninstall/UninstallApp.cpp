#include "uninstall/UninstallApp.h"

#include <vector>

#include "install/Catalogue.h"
#include "install/PathText.h"
#include "install/UninstallEntry.h"
#include "platform/ExactOpen.h"
#include "platform/Handles.h"
#include "uninstall/TitleRemoval.h"
#include "uninstall/resource.h"

CUninstallApp theApp;

namespace {
// The words after the program's own path, split at spaces outside quotes.
std::vector<std::string> Arguments(const char* line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (const char* c = line; *c; ++c) {
        if (*c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((*c == ' ' || *c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += *c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    if (!words.empty()) words.erase(words.begin());
    return words;
}

const CatalogueEntry* TitleByFolder(const std::string& folder) {
    for (const CatalogueEntry& e : kCatalogue)
        if (e.copyFiles && lstrcmpiA(e.folder, folder.c_str()) == 0) return &e;
    return nullptr;
}

// Whether `root` is the install root `entry` records: the parent of its InstallLocation, which
// ends in the title's folder, with or without a trailing separator.
bool IsRecordedRoot(const std::string& root, const uninstall::Entry& entry, const char* folder) {
    const std::string ending = std::string("\\") + folder + "\\";
    // Written by hand or by another tool, it may lack its trailing separator.
    std::string location = entry.installLocation;
    if (!location.empty() && location.back() != '\\') location += '\\';
    if (root.empty() || location.size() <= ending.size() ||
        lstrcmpiA(location.c_str() + location.size() - ending.size(), ending.c_str()) != 0)
        return false;
    return IsSamePath(root, location.substr(0, location.size() - ending.size() + 1));
}
}  // namespace

// Every box carries the publisher's name.
CUninstallApp::CUninstallApp() : CWinApp(uninstall::kPublisher) {}

BOOL CUninstallApp::InitInstance() {
    std::vector<std::string> named;
    for (const std::string& word : Arguments(GetCommandLineA())) {
        if (lstrcmpiA(word.c_str(), uninstall::kQuietSwitch) == 0)
            m_quiet = true;
        else
            named.push_back(word);
    }
    // Held until the program ends, so that no setup and no other remover changes what this one
    // checks and removes. A name that is taken, or that this process may not open, means another
    // one is at work.
    SetLastError(ERROR_SUCCESS);
    const KernelObject running(CreateMutexA(nullptr, FALSE, uninstall::kRunningName));
    if (!running || GetLastError() == ERROR_ALREADY_EXISTS) {
        Tell(LoadResString(IDS_BUSY));
        m_exitCode = kBusy;
    } else if (named.empty()) {
        Tell(LoadResString(IDS_NO_ARGUMENT));
        m_exitCode = kUnknownTitle;
    } else {
        m_exitCode = named.size() == 1 ? Remove(named.front()) : (Tell(LoadResString(IDS_UNKNOWN_TITLE)), kUnknownTitle);
    }
    return FALSE;
}

int CUninstallApp::Tell(const std::string& text, UINT type) {
    return m_quiet ? IDYES : AfxMessageBox(text, type);
}

int CUninstallApp::Remove(const std::string& folder) {
    const CatalogueEntry* title = TitleByFolder(folder);
    if (!title) {
        Tell(LoadResString(IDS_UNKNOWN_TITLE));
        return kUnknownTitle;
    }
    const std::string name = LoadResString(title->displayNameId);
    uninstall::Entry entry;
    if (!uninstall::ReadEntry(title->folder, &entry)) {
        Tell(LoadResString(IDS_NOT_INSTALLED, {name}));
        return kNotInstalled;
    }
    // Started from anywhere else (a copy of the disc, a look-alike folder), the catalogue's names
    // would lead it to files that are not the installed ones.
    const std::string installRoot = pathtext::ProgramFolder();
    if (!IsRecordedRoot(installRoot, entry, title->folder)) {
        Tell(LoadResString(IDS_NOT_INSTALL_ROOT, {name}));
        return kNotInstallRoot;
    }
    if (Tell(LoadResString(IDS_CONFIRM_REMOVAL, {name}), MB_YESNO | MB_ICONQUESTION) != IDYES) return kDeclined;

    // Only a menu folder that cannot be used brings shell32 in.
    const std::string programs = IsOurMenuFolder(entry.menuFolder, name) ? std::string() : pathtext::ProgramsMenuFolder();
    TitleRemoval removal(installRoot, *title, name, entry, programs);
    switch (const RemoverExit refused = removal.RemoveFiles()) {
    case kRemoved:
        break;
    case kDenied:
        Tell(LoadResString(IDS_ACCESS_DENIED, {name, removal.RefusedFolder()}));
        return refused;
    case kNotOurFolder:
        Tell(LoadResString(IDS_NOT_OUR_FOLDER, {name, removal.RefusedFolder()}));
        return refused;
    case kUnverifiable:
        Tell(LoadResString(IDS_FOLDER_UNVERIFIABLE, {name, removal.RefusedFolder()}));
        return refused;
    default:
        Tell(LoadResString(IDS_TITLE_RUNNING, {name}));
        return refused;
    }
    if (!removal.RemoveFoldersAndEntry()) {
        Tell(LoadResString(IDS_ENTRY_KEPT, {name}));
        return kEntryKept;
    }
    removal.RemoveSharedWhenLast();
    std::string done = LoadResString(IDS_REMOVED, {name});
    if (!removal.KeptFolders().empty()) done += "\n";
    for (const std::string& kept : removal.KeptFolders()) done += "\n" + LoadResString(IDS_FILES_KEPT, {kept});
    Tell(done, MB_OK | MB_ICONINFORMATION);
    return kRemoved;
}
