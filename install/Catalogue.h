#pragma once
// The fixed set of entries on the medium and the pieces every path is built from.

#include <windows.h>

#include <iterator>
#include <string>

#include "res/resource.h"

struct CatalogueEntry {
    UINT checkboxId;        // selection checkbox; 0 for the demo, which is always installed
    UINT displayNameId;     // string with the display name; 0 when `fixedName` is used
    const char* fixedName;  // display name that is not in the string table
    const char* folder;     // folder and program base name, on the medium and installed
    UINT iconId;            // beside the checkbox; 0 for the demo, which has none
    UINT buttonId;          // launch panel
    UINT labelId;
    UINT labelTextId;
    UINT imageNormal, imagePressed, imageFocused;
    bool copyFiles;
};

namespace catalogue_rows {
// What every entry has: its folder, its panel button and label, and its button's images, which
// look the same focused as not.
constexpr CatalogueEntry Entry(const char* folder, UINT button, UINT label, UINT labelText, UINT image,
                               UINT pressedImage, bool copyFiles) {
    CatalogueEntry e{};
    e.folder = folder;
    e.buttonId = button;
    e.labelId = label;
    e.labelTextId = labelText;
    e.imageNormal = e.imageFocused = image;
    e.imagePressed = pressedImage;
    e.copyFiles = copyFiles;
    return e;
}

// A title the user may tick. It is copied, and its name comes from the string table and is its
// panel label too.
constexpr CatalogueEntry Title(const char* folder, UINT name, UINT checkbox, UINT icon, UINT button, UINT label,
                               UINT image, UINT pressedImage) {
    CatalogueEntry e = Entry(folder, button, label, name, image, pressedImage, true);
    e.checkboxId = checkbox;
    e.displayNameId = name;
    e.iconId = icon;
    return e;
}

// The demo: always installed, never copied, under a name that is not in the string table
// although its panel label is.
constexpr CatalogueEntry Demo(const char* folder, const char* name, UINT labelText, UINT button, UINT label,
                              UINT image, UINT pressedImage) {
    CatalogueEntry e = Entry(folder, button, label, labelText, image, pressedImage, false);
    e.fixedName = name;
    return e;
}
}  // namespace catalogue_rows

// Every entry of the medium, each in one row: the titles, then the demo, which is the order of
// installation and of the launch panel. The build reads these rows too (tools/catalogue.py): it
// lays out the sample medium from them and fails when a part of an entry is missing from the
// resources or the art.
inline constexpr CatalogueEntry kCatalogue[] = {
    catalogue_rows::Title("Pimlo", IDS_TITLE1, IDC_INSTALL_TITLE1, IDI_TITLE1, IDC_LAUNCH_TITLE1, IDC_LABEL_TITLE1,
                          IDB_TITLE1, IDB_TITLE1_PRESSED),
    catalogue_rows::Title("Zig2", IDS_TITLE2, IDC_INSTALL_TITLE2, IDI_TITLE2, IDC_LAUNCH_TITLE2, IDC_LABEL_TITLE2,
                          IDB_TITLE2, IDB_TITLE2_PRESSED),
    catalogue_rows::Title("Nessa", IDS_TITLE3, IDC_INSTALL_TITLE3, IDI_TITLE3, IDC_LAUNCH_TITLE3, IDC_LABEL_TITLE3,
                          IDB_TITLE3, IDB_TITLE3_PRESSED),
    catalogue_rows::Demo("Demo", "Demo", IDS_DEMO, IDC_LAUNCH_DEMO, IDC_LABEL_DEMO, IDB_DEMO, IDB_DEMO_PRESSED),
};
constexpr int kEntryCount = static_cast<int>(std::size(kCatalogue));

namespace catalogue_rows {
constexpr int CountTitles() {
    int n = 0;
    for (const CatalogueEntry& e : kCatalogue) n += e.copyFiles;
    return n;
}

constexpr bool TitlesFirstThenTheDemo() {
    for (int i = 0; i < kEntryCount; ++i)
        if (kCatalogue[i].copyFiles != (i < CountTitles())) return false;
    return CountTitles() == kEntryCount - 1;
}

constexpr int DemoIndex() {
    for (int i = 0; i < kEntryCount; ++i)
        if (!kCatalogue[i].copyFiles) return i;
    return 0;
}
}  // namespace catalogue_rows

constexpr int kTitleCount = catalogue_rows::CountTitles();
// The dialogs keep a tick per title in catalogue order and place the demo after the titles.
static_assert(catalogue_rows::TitlesFirstThenTheDemo(), "install/Catalogue.h: the titles come first, then one demo");
// The entry that is not copied.
inline constexpr const CatalogueEntry& kDemo = kCatalogue[catalogue_rows::DemoIndex()];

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
// The folder that holds `program`, without its trailing separator: where the program starts.
std::string FolderOf(const std::string& program);
}  // namespace paths
