#pragma once
// Whether two paths name the same place, for the remover's check of the folder it was started
// from. File work below a base goes by handles (platform/HeldFolder.h), never by such paths.

#include <string>

// Whether the existing paths `a` and `b` (full ANSI paths) name the same place: equal in their
// long forms without regard to case.
bool IsSamePath(const std::string& a, const std::string& b);
