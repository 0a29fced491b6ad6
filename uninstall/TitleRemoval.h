#pragma once
// Taking one installed title off the machine: exactly what the setup wrote for it and that is
// still as the setup left it, found by the catalogue's names, never a file or folder more. The
// folders the install root and the menu folder are in are the bases, taken as they are; each
// level below them is opened in its held parent, never through a link, and acted on through that
// handle.

#include <string>
#include <vector>

#include "install/Catalogue.h"
#include "install/UninstallEntry.h"
#include "platform/HeldFolder.h"

// The remover's exit codes; a run with no window tells its outcome by these alone.
enum RemoverExit : int {
    kRemoved = 0,
    kUnknownTitle = 1,  // no argument, or one that names no title of the catalogue
    kNotInstalled = 2,  // the title has no entry
    kInUse = 3,         // one of its files cannot be removed (running, held open); nothing changed
    kDeclined = 4,      // the user answered No
    kEntryKept = 5,     // the files are gone but the entry could not be taken off
    kNotInstallRoot = 6,  // the remover is not in the install root the entry records; nothing touched
    kBusy = 7,          // a setup or another remover is at work; nothing touched
    kNotOurFolder = 8,  // a folder under the install root is not where its parent says; nothing changed
    kDenied = 9,        // one of its files or folders may not be deleted; nothing changed
    kUnverifiable = 10,  // the install root's base cannot be opened or checked; nothing changed
};

class TitleRemoval {
public:
    // `installRoot` is the remover's own folder, with its trailing separator, found to be the one
    // the entry records; `programs` the Programs folder of the user running the remover (empty
    // when unknown), whose menu folder stands in when the recorded one cannot be used.
    TitleRemoval(const std::string& installRoot, const CatalogueEntry& title, const std::string& displayName,
                 const uninstall::Entry& entry, const std::string& programs);

    // Marks the program, the icon and the shortcut for deletion all together, or none of them
    // when one cannot be: kInUse or kDenied then, with the folder of the one refused, and nothing
    // changed. A folder under the install root that is not where its parent says gives
    // kNotOurFolder, an install root that cannot be found or checked kUnverifiable, and nothing
    // changes either. A file or folder that someone holds for a moment is waited for, up to 5 s in all.
    // A file the user changed, anything else than a file at a file's name, and anything reached
    // through a link is left alone.
    RemoverExit RemoveFiles();
    // The folder, without its trailing separator, that holds what was refused.
    const std::string& RefusedFolder() const { return m_refusedFolder; }
    // The title's folder and menu folder when empty, with the last title the install root's
    // leftovers and the remover (RemoveRootWhenLast), then the entry; false when the entry stays.
    bool RemoveFoldersAndEntry();
    // After the last title: the demo's shortcut and the group.
    void RemoveSharedWhenLast();

    // Each folder that keeps something the setup did not write or that the user changed, or that
    // is a link left alone: with its trailing separator, in order, each once.
    const std::vector<std::string>& KeptFolders() const { return m_kept; }

private:
    // A file held open for deletion, with its attributes when opened.
    struct Held {
        FileHandle file;
        DWORD attributes = 0;
        std::string path;
    };
    enum class Opened { Held, Missing, NotAsNamed, NotAFile, InUse, Denied, Retry };
    // How an open that gave `error` ended; Retry after waiting out a short hold.
    Opened Classify(DWORD error);
    // Opens `name` in `folder` for deletion as OpenForDeletion does, waiting out a short hold.
    Opened Open(const HeldFolder& folder, const char* name, FileHandle* out, bool* clearedReadOnly = nullptr);
    // Holds the folder `name` in `parent` with `access`, open while what it holds is taken off,
    // so that it cannot be renamed or replaced meanwhile; waits out a short hold.
    Opened OpenFolder(const HeldFolder& parent, const char* name, DWORD access, HeldFolder* out);
    // Waits a moment before a refused call is tried again; false once the removal has waited long enough.
    bool WaitAMoment();
    // Notes what refused the removal, in `folder` (with its trailing separator); false.
    bool Refused(Opened why, const std::string& folder);
    bool Refused(RemoverExit code, const std::string& folder);
    // Holds the folder `name` in `parent` for deletion when it is there where `parent` says;
    // one that is not is kept, named by `path` (with its trailing separator). False when it is
    // there but cannot be held.
    bool HoldFolder(const HeldFolder& parent, const char* name, const std::string& path, HeldFolder* out);
    bool HoldOurs(const HeldFolder& folder, const char* name, bool checked, const uninstall::FileRecord& record,
                  const std::string& path);
    // Marks every file held, all or none; false with the refusal noted.
    bool MarkAll();
    void Keep(const std::string& folder);
    // Whether no other title has an entry.
    bool IsLastTitle() const;
    // What is left of unfinished copies and earlier removers in the install root, then the
    // remover itself and the root, due at the next start when they cannot go now.
    void RemoveRootWhenLast();
    void RemoveHeldFolder(HeldFolder& held, const std::string& folder);

    std::string m_installRoot;
    const CatalogueEntry& m_title;
    std::string m_menuFolder;  // with its trailing separator; empty unless usable
    std::string m_displayName;
    uninstall::Entry m_entry;
    // The install root and the menu folder's group, each opened in its base; the title's folder and
    // menu folder held for deletion in them.
    HeldFolder m_root, m_group, m_folder, m_menu;
    std::vector<Held> m_files, m_leftovers;
    std::vector<std::string> m_kept;
    // The remover itself once renamed to be deleted at the next start.
    FileHandle m_self;
    bool m_renamed = false;
    RemoverExit m_refusal = kRemoved;
    std::string m_refusedFolder;
    DWORD m_waitingSince = 0;
    bool m_waiting = false;
};

// Whether `folder` can be the recorded Start-menu folder of the title named `displayName`: a
// full path on a drive ending in \Quenvik\<display name>\, with no step up or aside.
bool IsOurMenuFolder(const std::string& folder, const std::string& displayName);

// Whether `name` is one the remover gives itself to be deleted at the next start.
bool IsRenamedRemover(const char* name);
