#pragma once
// An install root outside program files, where a folder made by an administrator would let
// every user change what it holds (the drive's root gives that right to what is made in it), and
// where a folder of that name that a user made first is the user's. Only administrators may
// write it and all it holds; a root that is not so is refused, never taken over.

#include <windows.h>

#include <string>

#include "platform/HeldFolder.h"

namespace adminonly {
// Makes `root` (a folder on the drive's root, with its trailing separator) in one step, owned by
// Administrators with a protected DACL: Administrators and SYSTEM full control, Users read and
// execute, inherited by all that is made in it, nothing from the drive. The folder it is in is the
// base, taken as it is; the root and everything below it are opened level by level in their held
// parents. A root that is there already is used only when it and everything in it, to any depth,
// is owned by Administrators or SYSTEM and no one else may write any of it; nothing is given an
// owner or a DACL. Held open while the handle lives; empty when the root cannot be used, and the
// user has been told why once: as a path that fails (then `unusable` is set) or as a folder
// others could change.
HeldFolder HoldRoot(const std::string& root, bool* unusable = nullptr);
}  // namespace adminonly
