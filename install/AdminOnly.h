#pragma once
// An install root outside program files, where a folder made by an administrator would let
// every user change what it holds (the drive's root gives that right to what is made in it), and
// where a folder of that name that a user made first is the user's. Only administrators may
// write it and what of ours lies in it.

#include <windows.h>

#include <string>

#include "platform/Handles.h"

namespace adminonly {
// Makes `root` (a folder on the drive's root) with a protected DACL: Administrators and SYSTEM
// full control, Users read and execute, inherited by all that is made in it, nothing from the
// drive. A root that is there already, and every folder and file of ours in it, is taken only
// when it is owned by Administrators or SYSTEM and no one else can write it; otherwise each is
// first given that owner and that DACL. Held open while the handle lives; empty when the root
// cannot be used, and the user has been told why once.
FileHandle HoldRoot(const std::string& root);
}  // namespace adminonly
