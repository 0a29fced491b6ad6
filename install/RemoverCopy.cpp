#include "install/RemoverCopy.h"

#include "install/Catalogue.h"
#include "install/FileCopy.h"
#include "install/PathText.h"

bool PutRemoverInPlace(const std::string& sourceRoot, const HeldFolder& root, const std::string& installRoot,
                       void (*pump)()) {
    if (sourceRoot.empty() || installRoot.empty()) return false;
    const std::string from = sourceRoot + paths::kRemoverFile;
    const std::string to = installRoot + paths::kRemoverFile;
    // Past 259 characters the ANSI forms cut a path.
    if (!pathtext::Fits(from) || !pathtext::Fits(to)) return false;
    return ReplaceWithCopy(from, root, to, pump) == CopyOutcome::Copied;
}
