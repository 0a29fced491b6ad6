#include "install/Catalogue.h"

#include "res/resource.h"

const CatalogueEntry kCatalogue[kEntryCount] = {
    {IDC_INSTALL_TITLE1, IDS_TITLE1, nullptr, "Pimlo", IDC_LAUNCH_TITLE1,
     IDC_LABEL_TITLE1, IDS_TITLE1, IDB_TITLE1, IDB_TITLE1_PRESSED, IDB_TITLE1, true},
    {IDC_INSTALL_TITLE2, IDS_TITLE2, nullptr, "Zig2", IDC_LAUNCH_TITLE2,
     IDC_LABEL_TITLE2, IDS_TITLE2, IDB_TITLE2, IDB_TITLE2_PRESSED, IDB_TITLE2, true},
    {IDC_INSTALL_TITLE3, IDS_TITLE3, nullptr, "Nessa", IDC_LAUNCH_TITLE3,
     IDC_LABEL_TITLE3, IDS_TITLE3, IDB_TITLE3, IDB_TITLE3_PRESSED, IDB_TITLE3, true},
    {0, 0, "Demo", "Demo", IDC_LAUNCH_DEMO, IDC_LABEL_DEMO, IDS_DEMO, IDB_DEMO,
     IDB_DEMO_PRESSED, IDB_DEMO, false},
};

const CatalogueEntry& DemoEntry() { return kCatalogue[kTitleCount]; }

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
