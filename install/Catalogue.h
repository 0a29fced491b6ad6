#pragma once
// The fixed set of entries on the medium and the pieces every path is built from. Both programs
// carry each entry's folder, name and file rules; the setup's build (SETUP_BUILD) adds the
// controls and pictures its windows show for it, from its own resource IDs.

#include <windows.h>

#include <iterator>
#include <string>

#include "res/titles.h"
#ifdef SETUP_BUILD
#include "res/resource.h"
#endif

struct CatalogueEntry {
    const char* folder;     // folder and program base name, on the medium and installed
    UINT displayNameId;     // string with the display name; 0 when `fixedName` is used
    const char* fixedName;  // display name that is not in the string table
    bool copyFiles;
#ifdef SETUP_BUILD
    UINT checkboxId;  // selection checkbox; 0 for the demo, which is always installed
    UINT iconId;      // beside the checkbox; 0 for the demo, which has none
    UINT buttonId;    // launch panel
    UINT labelId;
    UINT labelTextId;
    UINT imageNormal, imagePressed, imageFocused;
#endif
};

namespace catalogue_rows {
// A title the user may tick. It is copied, and its name comes from the string table.
constexpr CatalogueEntry Title(const char* folder, UINT name) {
    CatalogueEntry e{};
    e.folder = folder;
    e.displayNameId = name;
    e.copyFiles = true;
    return e;
}

// The demo: always installed, never copied, under a name that is not in the string table.
constexpr CatalogueEntry Demo(const char* folder, const char* name) {
    CatalogueEntry e{};
    e.folder = folder;
    e.fixedName = name;
    return e;
}

#ifdef SETUP_BUILD
// What the launch panel has of every entry: its button and label, and the button's images, which
// look the same focused as not.
constexpr CatalogueEntry OnPanel(CatalogueEntry e, UINT button, UINT label, UINT labelText, UINT image,
                                 UINT pressedImage) {
    e.buttonId = button;
    e.labelId = label;
    e.labelTextId = labelText;
    e.imageNormal = e.imageFocused = image;
    e.imagePressed = pressedImage;
    return e;
}

// A title in the setup's windows: its checkbox and icon in the selection, and on the panel under
// its name.
constexpr CatalogueEntry Title(const char* folder, UINT name, UINT checkbox, UINT icon, UINT button, UINT label,
                               UINT image, UINT pressedImage) {
    CatalogueEntry e = Title(folder, name);
    e.checkboxId = checkbox;
    e.iconId = icon;
    return OnPanel(e, button, label, name, image, pressedImage);
}

// The demo on the panel, whose label text is in the string table although its name is not.
constexpr CatalogueEntry Demo(const char* folder, const char* name, UINT labelText, UINT button, UINT label,
                              UINT image, UINT pressedImage) {
    return OnPanel(Demo(folder, name), button, label, labelText, image, pressedImage);
}
#endif
}  // namespace catalogue_rows

#ifdef SETUP_BUILD
#define CATALOGUE_TITLE(folder, name, checkbox, icon, button, label, image, pressed) \
    catalogue_rows::Title(folder, name, checkbox, icon, button, label, image, pressed)
#define CATALOGUE_DEMO(folder, name, labelText, button, label, image, pressed) \
    catalogue_rows::Demo(folder, name, labelText, button, label, image, pressed)
#else
// Without the setup's parts their IDs are never read: the remover has none of them.
#define CATALOGUE_TITLE(folder, name, checkbox, icon, button, label, image, pressed) \
    catalogue_rows::Title(folder, name)
#define CATALOGUE_DEMO(folder, name, labelText, button, label, image, pressed) catalogue_rows::Demo(folder, name)
#endif

// Every entry of the medium, each in one row: the titles, then the demo, which is the order of
// installation and of the launch panel. A row names every part of its entry, in both programs'
// builds. The build reads these rows too (tools/catalogue.py): it lays out the sample medium from
// them and fails when a part of an entry is missing from the resources or the art.
inline constexpr CatalogueEntry kCatalogue[] = {
    CATALOGUE_TITLE("Pimlo", IDS_TITLE1, IDC_INSTALL_TITLE1, IDI_TITLE1, IDC_LAUNCH_TITLE1, IDC_LABEL_TITLE1,
                    IDB_TITLE1, IDB_TITLE1_PRESSED),
    CATALOGUE_TITLE("Zig2", IDS_TITLE2, IDC_INSTALL_TITLE2, IDI_TITLE2, IDC_LAUNCH_TITLE2, IDC_LABEL_TITLE2,
                    IDB_TITLE2, IDB_TITLE2_PRESSED),
    CATALOGUE_TITLE("Nessa", IDS_TITLE3, IDC_INSTALL_TITLE3, IDI_TITLE3, IDC_LAUNCH_TITLE3, IDC_LABEL_TITLE3,
                    IDB_TITLE3, IDB_TITLE3_PRESSED),
    CATALOGUE_DEMO("Demo", "Demo", IDS_DEMO, IDC_LAUNCH_DEMO, IDC_LABEL_DEMO, IDB_DEMO, IDB_DEMO_PRESSED),
};
#undef CATALOGUE_TITLE
#undef CATALOGUE_DEMO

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
