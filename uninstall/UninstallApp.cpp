#include "uninstall/UninstallApp.h"

#include <vector>

#include "install/Catalogue.h"
#include "install/UninstallEntry.h"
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

// The folder of the running remover, with its trailing separator: the install root.
std::string OwnFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::string folder(path, n);
    return folder.substr(0, folder.rfind('\\') + 1);
}
}  // namespace

// Every box carries the publisher's name.
CUninstallApp::CUninstallApp() : CWinApp(uninstall::kPublisher) {}

BOOL CUninstallApp::InitInstance() {
    std::string folder;
    int named = 0;
    for (const std::string& word : Arguments(GetCommandLineA())) {
        if (lstrcmpiA(word.c_str(), uninstall::kQuietSwitch) == 0) {
            m_quiet = true;
        } else {
            folder = word;
            ++named;
        }
    }
    m_exitCode = named == 1 ? Remove(folder) : (Tell(LoadResString(IDS_UNKNOWN_TITLE)), kUnknownTitle);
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
    std::string menuFolder;
    if (!uninstall::ReadEntry(title->folder, &menuFolder)) {
        Tell(LoadResString(IDS_NOT_INSTALLED, {name}));
        return kNotInstalled;
    }
    if (Tell(LoadResString(IDS_CONFIRM_REMOVAL, {name}), MB_YESNO | MB_ICONQUESTION) != IDYES) return kDeclined;

    // The remover's own folder is the install root; without a name for it, nothing is touched.
    const std::string installRoot = OwnFolder();
    if (installRoot.empty()) {
        Tell(LoadResString(IDS_NOT_INSTALLED, {name}));
        return kNotInstalled;
    }
    TitleRemoval removal(installRoot, *title, name, menuFolder);
    if (!removal.RemoveFiles()) {
        Tell(LoadResString(IDS_TITLE_RUNNING, {name}));
        return kInUse;
    }
    if (!removal.RemoveFoldersAndEntry()) {
        Tell(LoadResString(IDS_ENTRY_KEPT, {name}));
        return kEntryKept;
    }
    removal.RemoveSharedWhenLast();
    std::string done = LoadResString(IDS_REMOVED, {name});
    if (!removal.KeptFolder().empty()) done += "\n\n" + LoadResString(IDS_FILES_KEPT, {removal.KeptFolder()});
    Tell(done, MB_OK | MB_ICONINFORMATION);
    return kRemoved;
}
