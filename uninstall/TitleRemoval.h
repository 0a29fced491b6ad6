#pragma once
// Taking one installed title off the machine: exactly what the setup wrote for it, found by the
// catalogue's names, and never a file or folder more.

#include <string>

#include "install/Catalogue.h"

// The remover's exit codes; a run with no window tells its outcome by these alone.
enum RemoverExit : int {
    kRemoved = 0,
    kUnknownTitle = 1,  // no argument, or one that names no title of the catalogue
    kNotInstalled = 2,  // the title has no entry
    kInUse = 3,         // one of its files cannot be removed (running, held open); nothing changed
    kDeclined = 4,      // the user answered No
    kEntryKept = 5,     // the files are gone but the entry could not be taken off
};

class TitleRemoval {
public:
    // `installRoot` is the remover's own folder, with its trailing separator; `menuFolder` the
    // folder recorded in the entry, used only when it is one of ours for this title.
    TitleRemoval(const std::string& installRoot, const CatalogueEntry& title, const std::string& displayName,
                 const std::string& menuFolder);

    // Deletes the program, the icon and the shortcut all together, or none of them when one
    // cannot be deleted; false then.
    bool RemoveFiles();
    // The title's folder and menu folder when empty, then the entry; false when the entry stays.
    bool RemoveFoldersAndEntry();
    // After the last title: the demo's shortcut, the group, the remover and the install root.
    void RemoveSharedWhenLast();

    // The title's folder when something the setup did not write keeps it; empty otherwise.
    const std::string& KeptFolder() const { return m_kept; }

private:
    std::string m_installRoot;
    const CatalogueEntry& m_title;
    std::string m_menuFolder;  // empty unless usable
    std::string m_displayName;
    std::string m_kept;
};

// Whether `folder` can be the recorded Start-menu folder of the title named `displayName`: a
// full path on a drive ending in \Quenvik\<display name>\, with no step up or aside.
bool IsOurMenuFolder(const std::string& folder, const std::string& displayName);
