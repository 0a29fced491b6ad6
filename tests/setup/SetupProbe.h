#pragma once
// A selection dialog whose installation operations record their calls, and can be told what
// some of them answer; everything not told goes to the real operation.

#include <functional>
#include <string>
#include <vector>

#include "dialogs/SetupDlg.h"

class SetupProbe : public CSetupDlg {
public:
    BOOL DirectoryExists(const std::string& path) override {
        calls.push_back("exists " + path);
        return exists ? exists(path) : CSetupDlg::DirectoryExists(path);
    }
    BOOL MakeDirectory(const std::string& path) override {
        calls.push_back("make " + path);
        return make ? make(path) : CSetupDlg::MakeDirectory(path);
    }
    BOOL CreateDirectoryTree(const std::string& path) override {
        calls.push_back("tree " + path);
        return CSetupDlg::CreateDirectoryTree(path);
    }
    std::string GetProgramsFolder() override {
        calls.push_back("programs");
        return programs ? programs() : CSetupDlg::GetProgramsFolder();
    }
    HRESULT CreateShortcut(const std::string& description, const std::string& target, const HeldFolder& folder,
                           const std::string& linkPath, const std::string& iconPath,
                           const std::string& arguments) override {
        calls.push_back("shortcut " + description + "|" + target + "|" + linkPath + "|" + iconPath +
                        "|" + arguments);
        return CSetupDlg::CreateShortcut(description, target, folder, linkPath, iconPath, arguments);
    }
    // Writes the shortcut `linkPath` into its folder, taken as it is.
    HRESULT CreateShortcutAt(const std::string& description, const std::string& target, const std::string& linkPath,
                             const std::string& iconPath, const std::string& arguments) {
        std::string name;
        return CreateShortcut(description, target, HeldFolder::BaseOf(linkPath, &name), linkPath, iconPath, arguments);
    }

    std::vector<std::string> calls;
    std::function<BOOL(const std::string&)> exists;
    // A function set here replaces the operation: no folder is made unless the function makes it.
    std::function<BOOL(const std::string&)> make;
    std::function<std::string()> programs;
};
