#pragma once
// Files and folders of the machine under test, for the tests' own checks.

#include <string>
#include <vector>

bool Exists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
void RemoveTree(const std::string& path);
void CopyTree(const std::string& from, const std::string& to);
std::vector<std::string> ListFolder(const std::string& folder);
std::string TempFolder();  // with its trailing separator
