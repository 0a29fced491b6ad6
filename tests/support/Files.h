#pragma once
// Files and folders of the machine under test, for the tests' own checks.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

bool Exists(const std::string& path);
std::string ReadFile(const std::string& path);
// The same by a wide path, for a name the code page cannot write.
std::string ReadFile(const std::wstring& path);
void WriteFile(const std::string& path, const std::string& content);
void RemoveTree(const std::string& path);
// The same for a full path with a drive that the code page may not be able to write.
void RemoveTree(const std::wstring& path);
void CopyTree(const std::string& from, const std::string& to);
// The same through wide, prefixed paths: any name, any length.
void CopyTree(const std::wstring& from, const std::wstring& to);
// The names in a folder, sorted: a volume in memory lists them as they come.
std::vector<std::string> ListFolder(const std::string& folder);
std::string TempFolder();  // with its trailing separator

// Starts a program of the host by its path, as Wine can; it gives no handle to wait on, so the
// caller polls for what it does.
bool StartOnHost(std::string commandLine);
// The names in `folder` as the host lists them, in UTF-8 and sorted, whatever Wine makes of them;
// empty when the host gave no listing.
std::vector<std::string> HostNames(const std::wstring& folder);

// A link made from the Linux side, as a hostile user of the machine could: `link` (a path of the
// machine under test, which must not exist) becomes a Unix symbolic link to the existing `target`.
// Wine shows a link to a folder as a reparse point, one to a file as a plain file, and deletes a
// file link's target, not the link. True once the link shows; false after a timeout.
bool MakeHostLink(const std::string& link, const std::string& target);
// A hard link made from the Linux side: `link` (which must not exist) becomes another name of the
// existing file `target`, which Wine shows as a hard link. True once it shows.
bool MakeHostHardLink(const std::string& link, const std::string& target);
// `from` moved to `to` (which must not exist) from the Linux side; true once it shows there.
bool MoveOnHost(const std::string& from, const std::string& to);
// The folder at `folder` moved to `movedTo` from the Linux side, which knows no share modes (so a
// folder the programs hold moves too), and a link to `target` made in its place, as a hostile
// user would swap it. True once the link shows.
bool SwapForHostLink(const std::string& folder, const std::string& movedTo, const std::string& target);
// Takes such a link away, never what it points to; true once it is gone. RemoveTree leaves a
// folder link's target alone by itself, but a file link must go this way before it.
bool RemoveHostLink(const std::string& link);
bool RemoveHostLink(const std::wstring& link);
// Each entry of `folder` but "." and "..", with its full path, through the wide functions.
void ForEachEntry(const std::wstring& folder,
                  const std::function<void(const std::wstring& path, const WIN32_FIND_DATAW& found)>& visit);
