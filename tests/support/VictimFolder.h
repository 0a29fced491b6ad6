#pragma once
// A folder of someone else's that links made from the Linux side point to, as a hostile user of
// the machine could make them. What it holds is written down as it is laid out; at the end, once
// every link is taken away (never what it points to), it must hold exactly that.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Files.h"

class VictimFolder {
public:
    // Lays out `folder` afresh, empty.
    explicit VictimFolder(std::string folder) : m_folder(std::move(folder)) {
        RemoveTree(m_folder);
        m_made = CreateDirectoryA(m_folder.c_str(), nullptr) != FALSE;
    }
    ~VictimFolder() {
        Unlink();
        RemoveTree(m_folder);
    }
    VictimFolder(const VictimFolder&) = delete;
    VictimFolder& operator=(const VictimFolder&) = delete;

    bool made() const { return m_made; }
    const std::string& path() const { return m_folder; }
    // What `name` (a path below the folder) is called from outside.
    std::string operator/(const std::string& name) const { return m_folder + "\\" + name; }

    // Writes `content` into `name` below the folder, making the folders on the way.
    void Write(const std::string& name, const std::string& content) {
        for (std::size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
            CreateDirectoryA((*this / name.substr(0, at)).c_str(), nullptr);
        WriteFile(*this / name, content);
        m_files[name] = content;
    }

    // Makes `link` a link to `name` below the folder, or to the folder itself when `name` is
    // empty; Unlink takes it away again.
    ::testing::AssertionResult Link(const std::string& link, const std::string& name = "") {
        if (!MakeHostLink(link, name.empty() ? m_folder : *this / name))
            return testing::AssertionFailure() << "no link could be made from the host at " << link;
        m_links.push_back(link);
        return testing::AssertionSuccess();
    }

    // Takes every link away, each before anything could be cleaned up through it.
    ::testing::AssertionResult Unlink() {
        std::vector<std::string> stayed;
        for (const std::string& link : m_links)
            if (!RemoveHostLink(link)) stayed.push_back(link);
        m_links.clear();
        if (stayed.empty()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "links that could not be taken away: " << testing::PrintToString(stayed);
    }

    // Whether the folder holds exactly what was written into it: no file or folder more or
    // less, each file as written.
    ::testing::AssertionResult Untouched() const {
        if (!Exists(m_folder)) return testing::AssertionFailure() << m_folder << " is gone";
        std::map<std::string, std::string> files;
        std::vector<std::string> folders, expectedFolders;
        Collect("", &files, &folders);
        for (const auto& [name, content] : m_files)
            for (std::size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
                expectedFolders.push_back(name.substr(0, at));
        std::sort(expectedFolders.begin(), expectedFolders.end());
        expectedFolders.erase(std::unique(expectedFolders.begin(), expectedFolders.end()), expectedFolders.end());
        std::sort(folders.begin(), folders.end());
        if (folders != expectedFolders)
            return testing::AssertionFailure() << m_folder << " holds the folders " << testing::PrintToString(folders)
                                               << ", not " << testing::PrintToString(expectedFolders);
        for (const auto& [name, content] : files) {
            const auto written = m_files.find(name);
            if (written == m_files.end()) return testing::AssertionFailure() << *this / name << " was made";
            if (written->second != content) return testing::AssertionFailure() << *this / name << " was changed";
        }
        for (const auto& [name, content] : m_files)
            if (!files.count(name)) return testing::AssertionFailure() << *this / name << " is gone";
        return testing::AssertionSuccess();
    }

private:
    // The files below `below` (a path below the folder, or empty) with what each holds, and the folders.
    void Collect(const std::string& below, std::map<std::string, std::string>* files,
                 std::vector<std::string>* folders) const {
        const std::string folder = below.empty() ? m_folder : *this / below;
        for (const std::string& entry : ListFolder(folder)) {
            const std::string name = below.empty() ? entry : below + "\\" + entry;
            const DWORD attributes = GetFileAttributesA((*this / name).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                folders->push_back(name);
                Collect(name, files, folders);
            } else {
                (*files)[name] = ReadFile(*this / name);
            }
        }
    }

    std::string m_folder;
    bool m_made = false;
    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_links;
};
