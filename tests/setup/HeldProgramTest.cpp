// A program that cannot be replaced, held open or running, is told once and kept whole. Each
// case waits out the short hold before it is told, so these run in a test of their own.

#include "tests/setup/SecondRun.h"

namespace {
using HeldProgram = SecondRun;

TEST_F(HeldProgram, AProgramThatCannotBeReplacedIsToldAndKeptWhole) {
    const HeldTarget cases[] = {
        {"open without sharing", false, &OpenWithoutSharing},
        {"read-only and open without sharing", false,
         [](const std::string& program) {
             SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY);
             return OpenWithoutSharing(program);
         }},
        {"running", true, &Running},
    };
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    for (const HeldTarget& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp().boxes.clear();
        SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (c.realProgram)
            ASSERT_TRUE(CopyFileA(self, program.c_str(), FALSE));
        else
            WriteFile(program, "program one");
        WriteFile(icon, "icon one");
        const std::string before = ReadFile(program);
        const auto release = c.hold(program);
        const DWORD attributes = GetFileAttributesA(program.c_str());
        Install();
        release();
        ExpectProgramKept(before, attributes, TitleInUse("Pimlo"));
    }
}
}  // namespace
