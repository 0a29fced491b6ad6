#pragma once
// Elevated file work below a base the system gives (the program-files folder, the Programs folder):
// the base is taken as it is, whatever links, drives, shares or mount points lead to it, and held
// open. Each level below it, a folder or file of ours, is opened relative to its held parent,
// never by a path, and kept only when it is where that parent says and is no link. Act on the
// handles afterwards: a name checked and then used again could be swapped in between.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/Handles.h"

// The last error when a level is not where its parent says: elsewhere, or a link.
constexpr DWORD kNotAsNamed = ERROR_CANT_RESOLVE_FILENAME;

// What an open does with a name that is there or not (NtCreateFile's dispositions).
enum Disposition : DWORD { kOpen = 1, kCreate = 2, kOpenOrCreate = 3 };

// What a level must be (NtCreateFile's options); 0 takes either.
constexpr DWORD kFolderOnly = 0x1;
constexpr DWORD kFileOnly = 0x40;

class HeldFolder {
public:
    // How a held folder is opened: to open what is in it, sharing reading and writing, not deleting,
    // so that it can be neither renamed nor swapped while held. Its attributes are read for the
    // check, which Windows allows only a handle opened for them.
    static constexpr DWORD kHoldAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
    static constexpr DWORD kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

    HeldFolder() = default;
    HeldFolder(HeldFolder&&) = default;
    HeldFolder& operator=(HeldFolder&&) = default;

    // The folder at `path` (a full ANSI path), followed wherever it leads; empty, with the last
    // error, when it cannot be opened or the system cannot say where it is.
    static HeldFolder Base(const std::string& path);
    // The folder that `path` (a full ANSI path, with or without a trailing separator) is in, as
    // Base gives it, and the path's last part, the level it is below that base.
    static HeldFolder BaseOf(const std::string& path, std::string* name);

    HANDLE get() const { return m_handle.get(); }
    explicit operator bool() const { return static_cast<bool>(m_handle); }
    void reset() { m_handle.reset(); }
    // Whether the call that gave it made it.
    bool made() const { return m_made; }

    // The level `name` (one name, no separator) in this folder, opened as NtCreateFile does with
    // `disposition` and `options`, without following a reparse point at it; kept only when it is
    // on this folder's volume, at this folder's final path plus `name` (case aside), and no link.
    // Otherwise empty, with the system's error or kNotAsNamed; what this call made for it is
    // deleted again. `made` tells whether it made the file.
    FileHandle Open(const char* name, DWORD access, DWORD share, Disposition disposition, DWORD options = 0,
                    bool* made = nullptr, const SECURITY_ATTRIBUTES* security = nullptr,
                    std::vector<wchar_t>* where = nullptr) const;
    // The folder `name` in this one by the same rule, made (with `security`) when `disposition`
    // allows it, and held as `access` and `share` say, so that the levels below it are opened in it.
    HeldFolder Folder(const char* name, Disposition disposition = kOpenOrCreate, DWORD access = kHoldAccess,
                      DWORD share = kHoldShare, const SECURITY_ATTRIBUTES* security = nullptr) const;
    // `name` in this folder to read and change its attributes, as Open would with `share`. Wine run
    // by an ordinary user refuses such a handle to a read-only file, and changes attributes through
    // any handle: then one that only reads them.
    FileHandle OpenAttributes(const char* name, DWORD share, DWORD options = 0) const;
    // A new, empty file of its own in this folder, for writing and deleting, sharing nothing,
    // named "~XXX.tmp" (three hex digits in capitals), which `name` gets.
    FileHandle NewTemporary(std::string* name) const;
    // Gives the open `file` (opened with DELETE) the name `name` in this folder, over a file of
    // that name when `replace`: the name is replaced, whatever other names its file has.
    bool MoveHere(HANDLE file, const char* name, bool replace) const;

private:
    FileHandle m_handle;
    // Where it is: its volume, and its final path without the volume, in capitals, with no
    // trailing separator (a volume's root is empty).
    DWORD m_volume = 0;
    std::vector<wchar_t> m_at;
    bool m_made = false;
};

// Marks the open `file` (opened with DELETE) for deletion, or takes the mark back: the file acted
// on is the one the handle holds, whatever its name has become. Where the system has them, with
// POSIX semantics (its name goes as this handle closes, other handles or not, read-only or not);
// elsewhere, as its last handle closes. A folder that holds anything refuses the mark. False with
// the system's error.
bool MarkForDeletion(HANDLE file, bool deleted = true);

// Gives the open `file` the attributes `attributes` (none: a plain file), its times as they are.
bool SetAttributesOf(HANDLE file, DWORD attributes);

// Its attributes; 0 when they cannot be read.
DWORD AttributesOf(HANDLE file);
