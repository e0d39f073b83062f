/*
 * Compares the library's folder lookup, list sorting and free-space queries with what the
 * operating system reports for the same places. The folder tests set the environment first and ask
 * afterwards, since a non-empty answer is kept in a static string; their fixture empties that
 * state before each test. The free-space tests read the expected size through std::filesystem and
 * allow a margin, because the disk stays in use between the two readings. Names that do not exist
 * yet are measured on a folder above them, and names that cannot be queried have failure values of
 * their own.
 */
#include <tarntools/files/CheckFreeSpace.h>
#include <tarntools/files/FileList.h>
#include <tarntools/files/FilePath.h>

#include "support/TestSupport.h"

#include <tarntools/core/TarnConvert.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#endif

using testsupport::TempDir;
using testsupport::writeFile;

namespace fs = std::filesystem;

namespace {

// Starts each test with empty caches, so that the tests also hold when they
// share one process.
class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GetUserAppDataPath answers from this string while it is not empty, so a path left by an
        // earlier test would hide the environment that the next one sets.
        FilePath::sUserAppPath.clear();
        FilePath::wsAppDataPath.clear();
    }
};

// Reaches the helpers of CheckFreeSpace.
struct FreeSpaceProbe : CheckFreeSpace {
    using CheckFreeSpace::getDriveName;
    using CheckFreeSpace::toWString;
};

// The free space of a folder as std::filesystem reports it, in KiB.
double availableKiB(const std::string& path)
{
    // The field available leaves out blocks reserved for privileged users, unlike free. The shift
    // drops the part below one KiB: 1536 bytes give 1.
    return static_cast<double>(fs::space(path).available >> 10);
}

// Other programs write to the same disk while a test runs.
double tolerance(double kiB)
{
    // One percent plus 64 MiB, in KiB. For 1000000 KiB that is 10000 + 65536 = 75536; the fixed
    // part keeps the margin usable on a nearly full disk.
    return kiB * 0.01 + 64 * 1024;
}

} // namespace

#ifdef _WIN32
// The program's name as GetModuleFileNameW gives it, and the folder the
// library keeps: everything up to and including the last separator.
TEST_F(FolderTest, AppPathIsTheTestProgramsFolder)
{
    wchar_t program[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
    ASSERT_GT(n, 0u);
    // GetModuleFileNameW returns the buffer size when it had to cut the name, so only a smaller
    // count means a complete one. The count leaves out the terminator.
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    const std::wstring name(program, n);
    // The + 1 keeps the separator: C:\\t\\a.exe gives C:\\t\\.
    const std::wstring folder = name.substr(0, name.find_last_of(L"\\/") + 1);
    ASSERT_EQ(folder.back(), L'\\') << "the name of a Windows program has backslashes";

    const wchar_t* path = FilePath::GetAppPath();
    EXPECT_EQ(std::wstring(path), folder);
    EXPECT_TRUE(fs::exists(fs::path(path) / "test_files.exe"));
    EXPECT_EQ(FilePath::GetAppPath(), path) << "cached: the same pointer";
    std::string narrow;
    // The narrow form must be the same folder, put through the library's own code-page conversion.
    EXPECT_EQ(getStartPath(), tarnsdll::TarnConvert::UTF16_to_CP(folder.c_str(), narrow));
}

// The application-data folder of the shell (CSIDL_APPDATA), which the Wine
// prefix also hands the test as %APPDATA%, with the library's subfolder
// joined in FileName's form ('/' separators).
TEST_F(FolderTest, UserAppDataPathIsTheShellsFolder)
{
    const wchar_t* appData = _wgetenv(L"APPDATA");
    ASSERT_NE(appData, nullptr);
    std::wstring expected = appData;
    ASSERT_FALSE(expected.empty());
    std::replace(expected.begin(), expected.end(), L'\\', L'/');
    expected += L"/Tarn";

    const wchar_t* path = FilePath::GetUserAppDataPath();
    EXPECT_EQ(std::wstring(path), expected);
    EXPECT_EQ(FilePath::GetUserAppDataPath(), path) << "cached: the same pointer";
}
#else
TEST_F(FolderTest, AppPathIsTheTestProgramsFolder)
{
    // The link names the running executable, so the expected folder depends neither on the working
    // directory nor on how the program was started.
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    const std::string folder = program.substr(0, program.rfind('/') + 1);

    const wchar_t* path = FilePath::GetAppPath();
    EXPECT_EQ(fs::path(path).string(), folder);
    EXPECT_TRUE(fs::exists(fs::path(path) / "test_files"));
    EXPECT_EQ(FilePath::GetAppPath(), path) << "cached: the same pointer";
    EXPECT_EQ(getStartPath(), folder);
}

// Covers three things at once: the doubled slash becomes one, the UTF-8 bytes C3 A4 become the
// single wide character U+00E4, and the result stays fixed after the first call.
TEST_F(FolderTest, UserAppDataPathFromXdgDataHome)
{
    ASSERT_EQ(setenv("XDG_DATA_HOME", "/srv/data//user\xC3\xA4", 1), 0);
    const wchar_t* path = FilePath::GetUserAppDataPath();
    EXPECT_EQ(std::wstring(path), L"/srv/data/user\u00e4/Tarn");
    // Changing the variable after the first call shows that the environment is not read again;
    // both the pointer and the text must stay as they were.
    ASSERT_EQ(setenv("XDG_DATA_HOME", "/elsewhere", 1), 0);
    EXPECT_EQ(FilePath::GetUserAppDataPath(), path) << "cached: the same pointer";
    EXPECT_EQ(std::wstring(path), L"/srv/data/user\u00e4/Tarn");
    EXPECT_FALSE(fs::exists("/srv/data/user\xC3\xA4")) << "the folder is not created";
}

TEST_F(FolderTest, UserAppDataPathFromHome)
{
    // XDG_DATA_HOME has precedence over HOME, so it must be gone for the .local/share fallback to
    // be reached.
    ASSERT_EQ(unsetenv("XDG_DATA_HOME"), 0);
    ASSERT_EQ(setenv("HOME", "/home/u", 1), 0);
    EXPECT_EQ(std::wstring(FilePath::GetUserAppDataPath()), L"/home/u/.local/share/Tarn");
}

TEST_F(FolderTest, UserAppDataPathJoinsWithOneSlashAndIgnoresARelativeDataHome)
{
    struct Case {
        const char* dataHome; // null: unset
        const char* home;
        const wchar_t* expected;
    };
    // A relative data home is passed over in favour of HOME, and with no HOME either the result is
    // empty. Trailing slashes are trimmed before joining, so a home of // gives /.local/share/Tarn
    // and a data home of / gives /Tarn.
    const Case cases[] = {
        {nullptr, "/", L"/.local/share/Tarn"},
        {nullptr, "/home/u/", L"/home/u/.local/share/Tarn"},
        {nullptr, "//", L"/.local/share/Tarn"},
        {"relative/data", "/home/u", L"/home/u/.local/share/Tarn"},
        {"./data", "/", L"/.local/share/Tarn"},
        {"relative", nullptr, L""},
        {"/", "/home/u", L"/Tarn"},
    };
    for (const Case& c : cases) {
        // Without this the path of the first row would answer for the later rows too.
        FilePath::sUserAppPath.clear();
        if (c.dataHome != nullptr)
            ASSERT_EQ(setenv("XDG_DATA_HOME", c.dataHome, 1), 0);
        else
            ASSERT_EQ(unsetenv("XDG_DATA_HOME"), 0);
        if (c.home != nullptr)
            ASSERT_EQ(setenv("HOME", c.home, 1), 0);
        else
            ASSERT_EQ(unsetenv("HOME"), 0);
        EXPECT_EQ(std::wstring(FilePath::GetUserAppDataPath()), c.expected)
            << (c.dataHome ? c.dataHome : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

// An empty result is not kept: the second call finds the new HOME although nothing clears the
// string in between. An empty XDG_DATA_HOME counts like an unset one.
TEST_F(FolderTest, UserAppDataPathEmptyAsksAgain)
{
    ASSERT_EQ(setenv("XDG_DATA_HOME", "", 1), 0);
    ASSERT_EQ(unsetenv("HOME"), 0);
    EXPECT_EQ(std::wstring(FilePath::GetUserAppDataPath()), L"");
    ASSERT_EQ(setenv("HOME", "/root", 1), 0);
    EXPECT_EQ(std::wstring(FilePath::GetUserAppDataPath()), L"/root/.local/share/Tarn");
}
#endif

TEST(FileListTest, SortsOnlyWhenAsked)
{
    // The last argument alone decides about sorting. The order is by byte value, so B (0x42) comes
    // before a (0x61), and duplicates stay. The result is the length of the list passed in,
    // whatever the folder: a missing one and a null one both give 5.
    std::vector<std::string> list = {"b", "a", "B", "ab", "a"};
    EXPECT_EQ(FileList("/no/such/folder", "*.txt", list, true, false), 5);
    EXPECT_EQ(list, (std::vector<std::string>{"b", "a", "B", "ab", "a"}));
    EXPECT_EQ(FileList(nullptr, nullptr, list, false, true), 5);
    EXPECT_EQ(list, (std::vector<std::string>{"B", "a", "a", "ab", "b"}));
    std::vector<std::string> empty;
    EXPECT_EQ(FileList(".", "*", empty, true, true), 0);
}

TEST(CheckFreeSpaceTest, DriveNameAndWidening)
{
    // The name is cut at the first forward slash, unless the path begins with one: C:/data/x gives
    // C:, while /data/x comes back whole. A backslash does not count as a separator here.
    const struct {
        std::wstring path, drive;
    } cases[] = {
        {L"C:/data/x", L"C:"},
        {L"/data/x", L"/data/x"},
        {L"C:\\data\\x", L"C:\\data\\x"},
        {L"data", L"data"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeSpaceProbe::getDriveName(c.path), c.drive);
    // Bytes are widened one by one with their sign, to 16 bits, and not decoded: 0x80 becomes
    // 0xFF80 and 0xFF becomes 0xFFFF, also where wchar_t has 32 bits.
    EXPECT_EQ(FreeSpaceProbe::toWString("a\x80\xFF"), (std::wstring{L'a', wchar_t(0xFF80), wchar_t(0xFFFF)}));
}

TEST(CheckFreeSpaceTest, RealFolder)
{
    TempDir dir;
    const double expected = availableKiB(dir.str());
    EXPECT_NEAR(CheckFreeSpace::getFreeSpace(dir.path().wstring()), expected, tolerance(expected));
    EXPECT_NEAR(CheckFreeSpace::getFreeSpace(dir.str()), expected, tolerance(expected)) << "narrow form";
    EXPECT_NEAR(CheckFreeSpace::getFreeSpaceMByte(dir.path().wstring()), expected / 1024, tolerance(expected) / 1024);

    EXPECT_TRUE(CheckFreeSpace::checkFreeSpaceKilo(dir.path().wstring(), 1.0f, false));
    // 1e15 KiB is about 1e18 bytes, more than a real disk offers, so this limit and the 1e18 of
    // the byte form must both be refused.
    EXPECT_FALSE(CheckFreeSpace::checkFreeSpaceKilo(dir.str(), 1e15f, true));
    EXPECT_TRUE(CheckFreeSpace::checkFreeSpaceByte(dir.str(), 1024.0f));
    EXPECT_FALSE(CheckFreeSpace::checkFreeSpaceByte(dir.path().wstring(), 1e18f));

    const fs::space_info space = fs::space(dir.str());
    int percent = -1, free2048 = -1;
    ASSERT_TRUE(CheckFreeSpace::checkFreeSpacePercent(dir.str(), percent, &free2048));
    EXPECT_NEAR(percent, static_cast<double>(space.available) * 100.0 / static_cast<double>(space.capacity), 1.0);
    // Units of 2048 bytes, hence the shift by 11. The result is an int, so it stops at INT_MAX,
    // which is reached at about 4 TiB.
    const double expected2048 = static_cast<double>(space.available >> 11);
    EXPECT_NEAR(free2048, std::min(expected2048, double(INT_MAX)), tolerance(expected2048) / 2);
    // The third argument is optional; null means that the caller wants only the percentage.
    EXPECT_TRUE(CheckFreeSpace::checkFreeSpacePercent(dir.str(), percent, nullptr));
}

TEST(CheckFreeSpaceTest, OnlyTheFirstElementOfARelativePathCounts)
{
    TempDir dir;
    // Only sub exists. The query succeeds because the relative name is reduced to its first
    // element before the file system is asked.
    fs::create_directory(dir.path() / "sub");
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so it is put back straight after the
    // call, before the results are compared.
    fs::current_path(dir.path());
    const float free = CheckFreeSpace::getFreeSpace(std::wstring(L"sub/missing/file"));
    fs::current_path(before);
    const double expected = availableKiB(dir.str());
    EXPECT_NEAR(free, expected, tolerance(expected));
}

TEST(CheckFreeSpaceTest, AFileNotYetWrittenCountsOnTheNearestExistingFolder)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    writeFile(dir / "plain.txt", "x");
    const double expected = availableKiB(dir.str());
    // In order: a new file in an existing folder, two missing levels, a missing folder with a
    // trailing slash, and a name below a regular file. All must climb to a folder that exists.
    const std::string names[] = {
        dir / "new.dat",
        dir / "sub/missing/deeper/new.dat",
        dir / "sub/missing/",
        dir / "plain.txt/below-a-file",
    };
    for (const std::string& name : names) {
        const std::wstring wide = fs::path(name).wstring();
        EXPECT_NEAR(CheckFreeSpace::getFreeSpace(wide), expected, tolerance(expected)) << name;
        // An unknown size counts as enough and would give true, so false for a huge demand proves
        // that a real size was found for the name.
        EXPECT_FALSE(CheckFreeSpace::checkFreeSpaceKilo(wide, 1e15f, false)) << name;
        EXPECT_FALSE(CheckFreeSpace::checkFreeSpaceKilo(name, 1e15f, false)) << name;
        EXPECT_FALSE(CheckFreeSpace::checkFreeSpaceByte(wide, 1e18f)) << name;
        EXPECT_FALSE(CheckFreeSpace::checkFreeSpaceByte(name, 1e18f)) << name;
        int percent = -1, free2048 = -1;
        EXPECT_TRUE(CheckFreeSpace::checkFreeSpacePercent(name, percent, &free2048)) << name;
        EXPECT_GE(percent, 0) << name;
        EXPECT_GT(free2048, 0) << name;
    }

    // A relative name without a folder: the current folder's file system.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const float free = CheckFreeSpace::getFreeSpace(std::wstring(L"not-yet-written.dat"));
    fs::current_path(before);
    EXPECT_NEAR(free, expected, tolerance(expected));
}

TEST(CheckFreeSpaceTest, ANameThatCannotBeQueried)
{
    const std::wstring empty;
    EXPECT_EQ(CheckFreeSpace::getFreeSpace(empty), -1.0f);
    EXPECT_EQ(CheckFreeSpace::getFreeSpace(std::string()), -1.0f);
    // The megabyte form divides the failure value -1 like any other: -1 / 1024. That is a power of
    // two, so an exact comparison works.
    EXPECT_EQ(CheckFreeSpace::getFreeSpaceMByte(empty), -0.0009765625f);
    EXPECT_TRUE(CheckFreeSpace::checkFreeSpaceKilo(empty, 1e15f, false)) << "unknown counts as enough";
    EXPECT_TRUE(CheckFreeSpace::checkFreeSpaceByte(empty, 1e18f));

    // On failure the two outputs differ: the percentage keeps the caller's value, while the count
    // of 2048-byte units is set to 0.
    int percent = 42, free2048 = 42;
    EXPECT_FALSE(CheckFreeSpace::checkFreeSpacePercent("", percent, &free2048));
    EXPECT_EQ(percent, 42);
    EXPECT_EQ(free2048, 0);
}

#ifndef _WIN32
// /proc reports no size; Windows has no such file system.
TEST(CheckFreeSpaceTest, FileSystemWithoutSize)
{
    // A total size of zero allows no percentage, so the call reports failure and leaves this value
    // alone.
    int percent = 42;
    EXPECT_FALSE(CheckFreeSpace::checkFreeSpacePercent("/proc", percent, nullptr));
    EXPECT_EQ(percent, 42);
}
#endif
