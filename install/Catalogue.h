#pragma once
// The fixed set of entries on the medium and the pieces every path is built from.

#include <windows.h>
#include <string>

struct CatalogueEntry {
    UINT checkboxId;        // selection checkbox; 0 for the demo, which is always installed
    UINT displayNameId;     // string with the display name; 0 when `fixedName` is used
    const char* fixedName;  // display name that is not in the string table
    const char* folder;     // folder and program base name, on the medium and installed
    UINT buttonId;          // launch panel
    UINT labelId;
    UINT labelTextId;
    UINT imageNormal, imagePressed, imageFocused;
    bool copyFiles;
};

// Three titles, then the demo: the order of installation and of the launch panel. The folder
// names are in install/folders.txt, which the build reads too.
constexpr int kTitleCount = 3;
constexpr int kEntryCount = kTitleCount + 1;
extern const CatalogueEntry kCatalogue[kEntryCount];

namespace paths {
constexpr char kMakerFolder[] = "Quenvik";
constexpr char kProgramExt[] = ".exe";
constexpr char kIconExt[] = ".ico";
constexpr char kShortcutExt[] = ".Lnk";
constexpr char kShortcutArguments[] = "NULL";
// The remover, on the medium beside the setup and in the install root beside the titles: an
// 8.3 name, which every reader of a disc shows as it is.
constexpr char kRemoverFile[] = "UNINST.EXE";

// Plain concatenation of the pieces: no separator is added or removed and nothing is
// normalised, so a path reads exactly as its parts.
std::string ProgramFile(const std::string& root, const std::string& folder);
std::string IconFile(const std::string& root, const std::string& folder);
std::string InstallRoot(const std::string& base);  // base + "\Quenvik\"
std::string MenuFolder(const std::string& programs, const std::string& displayName);
std::string ShortcutFile(const std::string& menuFolder, const std::string& displayName);
}  // namespace paths
