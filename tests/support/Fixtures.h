#pragma once
// The media only root can make (tools/fixtures.sh), as the drives tools/wine-session.sh maps
// them when they are there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/Files.h"

// Skips the case, saying why, when root has not prepared the drive it needs. Where nothing may be
// skipped (SETUP_TESTS_NO_SKIP set, as CI sets it), that is a failure instead.
#define REQUIRE_FIXTURE(drive, what)                                                               \
    do {                                                                                           \
        if (Exists(drive "\\")) break;                                                             \
        const std::string why = drive " (" what ") is not there: root prepares it with "           \
                                "tools/fixtures.sh, which tools/test.sh runs when run as root";    \
        if (getenv("SETUP_TESTS_NO_SKIP")) FAIL() << why;                                          \
        GTEST_SKIP() << why;                                                                       \
    } while (false)

constexpr const char* kSmallVolume = "H:";     // 8 MiB
constexpr const char* kScratchedDisc = "I:";   // reads fail past 2,000,000 bytes
constexpr const char* kScratchedFiles = "J:";  // what I: shows, writable
constexpr const char* kSlowDisc = "K:";        // 7.8 MB/s
constexpr const char* kSlowFiles = "L:";       // what K: shows, writable
constexpr const char* kStallingDisc = "M:";    // 7.8 MB/s, one read past 4,000,000 bytes stalls 8 s
constexpr const char* kStallingFiles = "N:";   // what M: shows, writable
