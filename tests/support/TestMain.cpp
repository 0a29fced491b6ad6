/*
 * Runs every registered test, once GoogleTest has taken its own flags out of argv.
 */
#include <gtest/gtest.h>

#include "platform/WinApp.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    AfxWinInit(GetModuleHandleA(nullptr));
    return RUN_ALL_TESTS();
}
