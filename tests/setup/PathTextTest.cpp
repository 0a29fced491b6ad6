// The limits of the path readers, through readers of the tests' own that give paths of any
// length, as no drive here can.

#include <gtest/gtest.h>

#include <string>

#include "install/PathText.h"
#include "tests/support/Texts.h"

namespace {
// What the fake system readers report, for one case at a time.
std::wstring g_path;
bool g_fails = false;

// GetCurrentDirectory's rule: the length when it fits with its terminator, else the size needed.
template <class Char>
DWORD ReadLikeTheSystem(DWORD size, Char* buffer) {
    if (g_fails) return 0;
    const DWORD length = static_cast<DWORD>(g_path.size());
    if (length >= size) return length + 1;
    for (DWORD i = 0; i < length; ++i) buffer[i] = static_cast<Char>(g_path[i]);
    buffer[length] = 0;
    return length;
}

// A path of `length` characters, ASCII so that every code page writes it.
std::wstring PathOf(std::size_t length) { return L"C:\\" + std::wstring(length - 3, L'd'); }
std::string Narrow(const std::wstring& wide) { return std::string(wide.begin(), wide.end()); }

// A path of `length` characters (UTF-16 code units, as the system counts them) in letters that
// UTF-8 writes in two, three and four bytes, the last a surrogate pair of two characters.
std::wstring MultibytePathOf(std::size_t length) {
    const wchar_t* const letters[] = {L"\u00E9", L"\u5F20", L"\xD83D\xDE00"};
    std::wstring path = L"C:\\";
    for (std::size_t i = 0; path.size() < length; ++i) {
        const std::wstring letter = letters[i % 3];
        path += path.size() + letter.size() <= length ? letter : L"d";
    }
    return path;
}

class PathReaders : public testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        // In the code page the setup's manifest asks for, as the setup runs.
        ASSERT_EQ(UINT{CP_UTF8}, GetACP());
        g_path = PathOf(GetParam());
        g_fails = false;
    }
};

// The ANSI reader takes what fits in MAX_PATH; a longer one comes whole from the wide reader,
// never from the ANSI buffer.
TEST_P(PathReaders, ADirectoryIsReadWholeAtAnyLength) {
    EXPECT_EQ(Narrow(g_path), pathtext::ReadDirectory(&ReadLikeTheSystem<char>, &ReadLikeTheSystem<wchar_t>));
}

// The limit is in characters, however many bytes UTF-8 takes for them: a path of 259 is taken
// whole, one of 260 refused, never cut.
TEST_P(PathReaders, AnExactPathIsGivenUpTo259Characters) {
    const bool fits = GetParam() <= kMaxPathChars;
    EXPECT_EQ(fits ? Narrow(g_path) : "", pathtext::ExactAnsi(g_path.c_str()));
    const std::wstring multibyte = MultibytePathOf(GetParam());
    ASSERT_EQ(GetParam(), multibyte.size());
    EXPECT_EQ(fits ? Utf8(multibyte) : "", pathtext::ExactAnsi(multibyte.c_str()));
    for (const std::string& path : {Narrow(g_path), Utf8(multibyte)}) {
        EXPECT_EQ(GetParam(), pathtext::PathChars(path));
        EXPECT_EQ(fits, pathtext::Fits(path));
    }
}

// Half a surrogate pair is the one thing UTF-8 cannot write: such a path is none.
TEST(PathText, APathWithHalfASurrogatePairIsNone) {
    EXPECT_EQ("", pathtext::ExactAnsi(L"C:\\Jeux \xD83D Quenvik"));
    EXPECT_EQ("", pathtext::ExactAnsi(L"C:\\Jeux \xDE00"));
}

// GetModuleFileNameW's rule: the length when it fits with its terminator, else cut to fit and
// the buffer's size.
DWORD ModulePathLikeTheSystem(wchar_t* buffer, DWORD size) {
    if (g_fails) return 0;
    const DWORD length = static_cast<DWORD>(g_path.size());
    const DWORD kept = length < size ? length : size - 1;
    g_path.copy(buffer, kept);
    buffer[kept] = L'\0';
    return length < size ? length : size;
}

TEST_P(PathReaders, TheProgramsPathIsReadWholeAtAnyLength) {
    const std::unique_ptr<wchar_t[]> path = pathtext::ProgramPath(&ModulePathLikeTheSystem);
    ASSERT_TRUE(path);
    EXPECT_EQ(g_path, path.get());
    g_fails = true;
    EXPECT_FALSE(pathtext::ProgramPath(&ModulePathLikeTheSystem));
}

INSTANTIATE_TEST_SUITE_P(PathText, PathReaders, testing::Values(258u, 259u, 260u, 261u, 519u, 520u, 521u, 1000u),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::to_string(info.param) + "Characters";
                         });

// Past MAX_PATH, a wide reader that fails, at once or once it has given the size, gives no
// directory, nor what the ANSI buffer holds.
TEST(PathText, ADirectoryTheWideReaderFailsIsEmpty) {
    using WideReader = pathtext::WideDirectoryReader;
    auto needsMore = [](DWORD, char* buffer) -> DWORD {
        buffer[0] = 'C';
        return 301;
    };
    const WideReader failures[] = {
        [](DWORD, wchar_t*) -> DWORD { return 0; },
        [](DWORD size, wchar_t*) -> DWORD { return size == 0 ? 301 : 0; },
    };
    for (WideReader wide : failures) EXPECT_EQ("", pathtext::ReadDirectory(needsMore, wide));
}

// The second conversion, into the path itself, must give what the first promised: fewer bytes,
// or none, would be another name.
enum class Second { AsTheSystem, Shorter, Failed };
Second g_second = Second::AsTheSystem;

int WINAPI ConvertWithSecond(UINT page, DWORD flags, LPCWCH wide, int count, LPSTR out, int size, LPCCH fallback,
                             LPBOOL defaulted) {
    const int n = WideCharToMultiByte(page, flags, wide, count, out, size, fallback, defaulted);
    if (!out) return n;
    if (g_second == Second::Shorter) return n - 1;
    if (g_second == Second::Failed) return 0;
    return n;
}

TEST(PathText, AnExactPathHoldsOnlyWhenTheSecondConversionAgrees) {
    const std::wstring path = MultibytePathOf(259);
    const struct {
        Second second;
        std::string expected;
    } cases[] = {{Second::AsTheSystem, Utf8(path)}, {Second::Shorter, ""}, {Second::Failed, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.second));
        g_second = c.second;
        EXPECT_EQ(c.expected, pathtext::ExactAnsi(path.c_str(), &ConvertWithSecond));
    }
    g_second = Second::AsTheSystem;
}
}  // namespace
