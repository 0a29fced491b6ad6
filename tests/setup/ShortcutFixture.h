#pragma once
// A folder of the test's own holding a Programs folder for the shortcuts, with COM initialised
// and the operations pointed there; and a saved link read back through the shell.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "install/RemoverCopy.h"
#include "platform/Handles.h"
#include "tests/setup/SetupProbe.h"
#include "tests/support/Registry.h"
#include "tests/support/TestSupport.h"

struct Link {
    std::string target, workingDirectory, description, arguments, icon;
    int iconIndex = -1;
};

// Loads a saved link back through the shell's own link object.
inline bool LoadLink(const std::string& path, Link* out) {
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.put_void())))
        return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void()))) return false;
    wchar_t wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) || FAILED(file->Load(wide, STGM_READ)))
        return false;
    char buffer[1024];
    link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH);
    out->target = buffer;
    link->GetWorkingDirectory(buffer, sizeof buffer);
    out->workingDirectory = buffer;
    link->GetDescription(buffer, sizeof buffer);
    out->description = buffer;
    link->GetArguments(buffer, sizeof buffer);
    out->arguments = buffer;
    link->GetIconLocation(buffer, sizeof buffer, &out->iconIndex);
    out->icon = buffer;
    return true;
}

class ShortcutFixture : public testing::Test {
protected:
    void SetUp() override {
        TestApp().boxes.clear();
        dir = FreshTempDir("shortcuts");
        ops.programs = [this] { return programs; };
        programs = dir + "\\Programs";
        CreateDirectoryA(programs.c_str(), nullptr);
    }
    void TearDown() override {
        RemoveTree(dir);
        // A title installed here is listed among the prefix's programs.
        DeleteOurUninstallEntries();
    }

    ComInit com;
    SetupProbe ops;
    std::string dir, programs;
};

// A medium with one entry folder holding its program and icon, and an install root beside it
// holding the medium's remover, as the run puts it there with the first title.
class OneEntryMedium : public ShortcutFixture {
protected:
    void SetUp() override {
        ShortcutFixture::SetUp();
        source = dir + "\\medium\\";
        install = dir + "\\install\\";
        CreateDirectoryA(source.c_str(), nullptr);
        CreateDirectoryA((source + "Pimlo").c_str(), nullptr);
        WriteFile(source + "Pimlo\\Pimlo.exe", "program one");
        WriteFile(source + "Pimlo\\Pimlo.ico", "icon one");
        WriteFile(source + "UNINST.EXE", "remover");
        PutRemover();
    }
    // The install root made again with the remover in it, as a run begins.
    void PutRemover() {
        CreateDirectoryA(install.c_str(), nullptr);
        std::string name;
        const HeldFolder root = HeldFolder::BaseOf(install + paths::kRemoverFile, &name);
        ASSERT_TRUE(PutRemoverInPlace(source, root, install, nullptr));
    }
    std::string source, install;
};
