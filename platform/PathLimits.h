#pragma once
// How long a path may be, for both programs.

#include <windows.h>

#include <cstddef>

// Longest path the programs accept: MAX_PATH less the terminator, in characters as the system
// counts them (UTF-16 code units), whatever the code page.
constexpr std::size_t kMaxPathChars = MAX_PATH - 1;
// What such a path may take in the ANSI code page, with its terminator: UTF-8 writes a character
// in up to three bytes (the two of a surrogate pair in four).
constexpr DWORD kMaxAnsiPathBytes = 3 * kMaxPathChars + 1;
