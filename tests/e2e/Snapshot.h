#pragma once
// What was on the machine's drives before and after a run, to find what the run wrote where it
// should not.

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Every file and folder under a folder with its size and time of last writing. Paths are kept
// in UTF-8, read through the wide functions: a name the code page cannot write stays itself and
// apart from its look-alike.
using Snapshot = std::map<std::string, std::pair<ULONGLONG, ULONGLONG>>;

// Adds everything under `folder` (a path in the code page, without trailing separator) to `out`,
// leaving out the folders named in `skip` and all they hold.
void Collect(const std::string& folder, const std::vector<std::string>& skip, Snapshot* out);

// Paths made or changed between `before` and `after` outside the folders in `owned` (paths in
// the code page). A folder above an owned one may change its time; it may not be new.
std::vector<std::string> WrittenOutside(const Snapshot& before, const Snapshot& after,
                                        const std::vector<std::string>& owned);

// A path of the code page in UTF-8, as the snapshot names it.
std::string SnapshotName(const std::string& path);
