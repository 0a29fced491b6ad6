#include "install/Catalogue.h"

namespace paths {
std::string ProgramFile(const std::string& root, const std::string& folder) {
    // The folder name serves twice: root "D:\Games\" with folder "Zig2" gives
    // "D:\Games\Zig2\Zig2.exe".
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

std::string FolderOf(const std::string& program) {
    const std::size_t name = program.rfind('\\');
    return name == std::string::npos ? std::string() : program.substr(0, name);
}
}  // namespace paths
