#pragma once
// Copying a file over an installed one so that the installed one is never lost: the copy is
// written whole beside it first and only then takes its place.

#include <cstring>
#include <string>

#include "platform/HeldFolder.h"
#include "platform/Sha256.h"

// How a copy ended; each failure names the side it failed on, so that the user is told the cause.
enum class CopyOutcome {
    Copied,
    SourceUnreadable,  // the file on the medium could not be opened or read whole
    DiskFull,          // no room on the target disk
    InUse,             // the installed file is held open or running and cannot be replaced
    TargetFailed,      // anything else at the target
};

// Copies `source` to `target`, a file in the held `folder` (its full path, whose last part is the
// file's name there), with its bytes, its time of last writing and its attributes other than
// read-only; the copy stays writable. The copy is made in `folder` and put in the target's place
// by its handle, so no file at that name is written through; one that is not where `folder` says
// (a link) fails the copy at the target. On any failure (a read or a write that fails, a copy
// shorter than its source, a target that cannot be replaced) `target` is left as it was and
// nothing else is left beside it. `pump`, when given, is called at least every 100 ms of copying.
// `digest`, when given, gets the size and SHA-256 of the bytes put in place, hashed as they are
// written (unknown when the hash could not be made; the copy does not fail for it).
CopyOutcome ReplaceWithCopy(const std::string& source, const HeldFolder& folder, const std::string& target,
                            void (*pump)(), FileDigest* digest = nullptr);

// Starts reading the first bytes of `source` on the copy's thread and returns at once, so that a
// disc goes on delivering while the caller does other work. The next ReplaceWithCopy ends it,
// and one of that very source then copies from what the system has cached. A file that cannot
// be read is left for that copy to tell.
void ReadAheadOf(const std::string& source);

// Whether `name` is that of a copy under way, as the copy names it beside its target:
// "~XXX.tmp", three hex digits in capitals. A run that was ended leaves such a file behind.
inline bool IsCopyName(const char* name) {
    if (std::strlen(name) != 8 || name[0] != '~' || std::strcmp(name + 4, ".tmp") != 0) return false;
    for (int i = 1; i < 4; ++i)
        if (!(name[i] >= '0' && name[i] <= '9') && !(name[i] >= 'A' && name[i] <= 'F')) return false;
    return true;
}
