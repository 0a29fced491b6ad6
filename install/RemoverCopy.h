#pragma once
// The remover is put in the install root once for a run, with the first title whose entry names it.

#include <string>

#include "platform/HeldFolder.h"

// Copies the medium's remover (beside the setup, in `sourceRoot`) into the held install root
// `root`, at `installRoot`, with the same safe copy as the titles; true when this copy put it in
// place. Without a source root nothing is read, so nothing relative to the current directory.
// `pump` as for ReplaceWithCopy.
bool PutRemoverInPlace(const std::string& sourceRoot, const HeldFolder& root, const std::string& installRoot,
                       void (*pump)());
