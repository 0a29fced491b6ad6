#include "install/Catalogue.h"

#include <iterator>

#include "install/CatalogueFolders.h"
#include "res/resource.h"

namespace {
// What every entry has: its folder, its panel button and label, and its button's images, which
// look the same focused as not.
constexpr CatalogueEntry Entry(const char* folder, UINT button, UINT label, UINT labelText,
                               UINT image, UINT pressedImage, bool copyFiles) {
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
constexpr CatalogueEntry Title(UINT checkbox, UINT name, const char* folder, UINT button,
                               UINT label, UINT image, UINT pressedImage) {
    CatalogueEntry e = Entry(folder, button, label, name, image, pressedImage, true);
    e.checkboxId = checkbox;
    e.displayNameId = name;
    return e;
}

// The demo: always installed, never copied, under a name that is not in the string table
// although its panel label is.
constexpr CatalogueEntry Demo(const char* name, const char* folder, UINT button, UINT label,
                              UINT labelText, UINT image, UINT pressedImage) {
    CatalogueEntry e = Entry(folder, button, label, labelText, image, pressedImage, false);
    e.fixedName = name;
    return e;
}

static_assert(std::size(kEntryFolders) == kEntryCount, "one folder per catalogue entry");
}  // namespace

const CatalogueEntry kCatalogue[kEntryCount] = {
    Title(IDC_INSTALL_TITLE1, IDS_TITLE1, kEntryFolders[0], IDC_LAUNCH_TITLE1, IDC_LABEL_TITLE1,
          IDB_TITLE1, IDB_TITLE1_PRESSED),
    Title(IDC_INSTALL_TITLE2, IDS_TITLE2, kEntryFolders[1], IDC_LAUNCH_TITLE2, IDC_LABEL_TITLE2,
          IDB_TITLE2, IDB_TITLE2_PRESSED),
    Title(IDC_INSTALL_TITLE3, IDS_TITLE3, kEntryFolders[2], IDC_LAUNCH_TITLE3, IDC_LABEL_TITLE3,
          IDB_TITLE3, IDB_TITLE3_PRESSED),
    Demo("Demo", kEntryFolders[3], IDC_LAUNCH_DEMO, IDC_LABEL_DEMO, IDS_DEMO, IDB_DEMO,
         IDB_DEMO_PRESSED),
};

namespace paths {
std::string ProgramFile(const std::string& root, const std::string& folder) {
    return root + folder + "\\" + folder + kProgramExt;
}

std::string IconFile(const std::string& root, const std::string& folder) {
    return root + folder + "\\" + folder + kIconExt;
}

std::string InstallRoot(const std::string& base) {
    return base + "\\" + kMakerFolder + "\\";
}

std::string MenuFolder(const std::string& programs, const std::string& displayName) {
    return programs + "\\" + kMakerFolder + "\\" + displayName;
}

std::string ShortcutFile(const std::string& menuFolder, const std::string& displayName) {
    return menuFolder + "\\" + displayName + kShortcutExt;
}
}  // namespace paths
