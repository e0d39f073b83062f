/*
 * Checks how a project path is turned into the name of its Scantra copy, when that copy is written
 * or refused, and where the start path is read from. The naming test compares strings only, while
 * the copy tests work on real files in a TempDir of their own and look at the bytes and the
 * folder's entries after the call. Failure shows as an empty wide string, both for a copy and for
 * the start path. The start path fixture exists twice under one name: outside Windows it writes a
 * configuration file and points XDG_CONFIG_DIRS at it, on Windows it writes the registry value.
 */
#include <tarntools/brand/ScantraBasic.h>

#include "support/MachineSetting.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#ifndef _WIN32
#  include <sys/stat.h>
#endif

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace fs = std::filesystem;

namespace {

// Widens byte by byte, which is right for ASCII only: a two-byte UTF-8 letter would become two
// wrong characters. The paths passed in, the temporary folder's included, therefore have to be
// ASCII.
std::wstring widen(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// The copy's name as the file system gets it: the library builds it with the
// system's separator, backslashes on Windows.
std::wstring nativeName(std::wstring name)
{
#ifdef _WIN32
    // Changes the expected name as a whole, so C:/Data/Scan_scantra.tarnprj is compared with
    // backslashes throughout. The table can then keep one spelling for both systems.
    std::replace(name.begin(), name.end(), L'/', L'\\');
#endif
    return name;
}

} // namespace

// The rows pin the naming rule: a final .tarnprj is dropped in upper or lower case, blanks and
// dots left in the file name become underscores, and _scantra.tarnprj is added. "My
// Project.old.tarnprj" loses its ending, becomes "My_Project_old" and then
// "My_Project_old_scantra.tarnprj". Another ending is no ending to drop, so "a.prj" gives
// "a_prj_scantra.tarnprj".
TEST(ScantraBasicTest, NamesOfTheScantraCopy)
{
    // Both names are wide literals, so the row with accented letters does not depend on a narrow
    // character set.
    struct Case {
        const wchar_t* project;
        const wchar_t* copy;
    };
    // Names are held with '/' separators and handed out with the system's.
    const Case cases[] = {
        {L"C:\\Data\\My Project.old.tarnprj", L"C:/Data/My_Project_old_scantra.tarnprj"},
        {L"C:/Data/Scan.TARNPRJ", L"C:/Data/Scan_scantra.tarnprj"},
        {L"C:/Data/a.prj", L"C:/Data/a_prj_scantra.tarnprj"},
        {L"\\\\srv\\share\\p.tarnprj", L"\\\\srv/share/p_scantra.tarnprj"},
        {L"/home/u/scans/site 4.tarnprj", L"/home/u/scans/site_4_scantra.tarnprj"},
        {L"relative/dir/p.tarnprj", L"relative/dir/p_scantra.tarnprj"},
        // No folder: the copy goes beside the project, not into the root folder.
        {L"p.tarnprj", L"p_scantra.tarnprj"},
        // The root folder stays the root folder.
        {L"/p.tarnprj", L"/p_scantra.tarnprj"},
        {L"noext", L"noext_scantra.tarnprj"},
        {L"C:/d/a.tarnprj.bak", L"C:/d/a_tarnprj_bak_scantra.tarnprj"},
        {L"/d/\u00e9t\u00e9 1.tarnprj", L"/d/\u00e9t\u00e9_1_scantra.tarnprj"},
    };
    // The failure message narrows the project name character by character. That is enough to
    // recognise the row, though accented letters may come out garbled.
    for (const Case& c : cases)
        EXPECT_EQ(ScantraBasic::Prj4Scantra(c.project), nativeName(c.copy))
            << std::string(c.project, c.project + wcslen(c.project));
}

// Copies twice from the same project with different contents. The second call has to return the
// same name and replace the bytes, not refuse or choose another name because a copy is already
// there.
TEST(ScantraBasicTest, CopyOverwritesAnEarlierCopy)
{
    TempDir dir;
    const std::string project = dir / "Site A.tarnprj";
    writeFile(project, "first\r\n");
    // The blank in "Site A" becomes an underscore in the copy's name, so the expected path cannot
    // be had by adding a suffix to the project's path.
    const std::wstring expected = widen(dir / "Site_A_scantra.tarnprj");
    EXPECT_EQ(ScantraBasic::copyPrj4Scantra(widen(project)), expected);
    EXPECT_EQ(readFile(dir / "Site_A_scantra.tarnprj"), "first\r\n");

    writeFile(project, "second, shorter");
    EXPECT_EQ(ScantraBasic::copyPrj4Scantra(widen(project)), expected);
    EXPECT_EQ(readFile(dir / "Site_A_scantra.tarnprj"), "second, shorter");
    // The project is read again as well, since a copy made by moving or rewriting the source would
    // pass the checks on the target.
    EXPECT_EQ(readFile(project), "second, shorter");
    // The two entries are the project and its copy; a temporary file left by either call would
    // make the count 3.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "no scratch file stays";
}

// Covers a source that does not exist and a target that cannot be written. Both give the empty
// text.
TEST(ScantraBasicTest, AFailedCopyGivesEmptyText)
{
    TempDir dir;
    EXPECT_EQ(ScantraBasic::copyPrj4Scantra(widen(dir / "missing.tarnprj")), L"");
    // A missing source must be noticed before the target is created, or an empty copy would be
    // left that looks like a result.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing_scantra.tarnprj"));

    // The target's folder cannot take the file.
    const std::string project = dir / "p.tarnprj";
    writeFile(project, "x");
    // A folder that already bears the copy's name blocks the file whatever rights the user has.
    // Taking away write permission would not stop a privileged user.
    std::filesystem::create_directory(dir.path() / "p_scantra.tarnprj");
    EXPECT_EQ(ScantraBasic::copyPrj4Scantra(widen(project)), L"");
}

#ifndef _WIN32
// Links, FIFOs and devices as POSIX has them.
// The copy's target is the project itself under the copy's name, or the
// project is no regular file: nothing is copied, the project keeps its bytes,
// an existing target stays as it was and no scratch file stays behind.
TEST(ScantraBasicTest, ACopyThatWouldHarmOrCannotBeMadeIsRefused)
{
    struct Case {
        const char* what;
        // Called after the project has been written, because a hard link can only be made to a
        // file that exists.
        std::function<void(const fs::path& project, const fs::path& copy)> prepare;
    };
    const std::string content = "project bytes\r\n";
    const Case cases[] = {
        {"copy is a symbolic link to the project",
         [](const fs::path& project, const fs::path& copy) { fs::create_symlink(project, copy); }},
        {"copy is a hard link to the project",
         [](const fs::path& project, const fs::path& copy) { fs::create_hard_link(project, copy); }},
        {"copy is a link to a link to the project",
         [](const fs::path& project, const fs::path& copy) {
             // Builds the chain copy, Site.tarnprj.link, Site.tarnprj. Looking at the copy's
             // direct target alone would show another name than the project's, so the chain has to
             // be followed to its end to recognise the project.
             fs::create_symlink(project, project.string() + ".link");
             fs::create_symlink(project.string() + ".link", copy);
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path project = dir.path() / "Site.tarnprj", copy = dir.path() / "Site_scantra.tarnprj";
        writeFile(project.string(), content);
        c.prepare(project, copy);
        // Whole sets of paths are compared instead of a count, since the cases differ: a single
        // link leaves two entries before the call, the chain of links three.
        std::set<fs::path> before;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            before.insert(entry.path());
        EXPECT_EQ(ScantraBasic::copyPrj4Scantra(project.wstring()), L"") << c.what;
        // Opening the copy for writing with truncation would go through the link and empty the
        // project itself, which this comparison would show.
        EXPECT_EQ(readFile(project.string()), content) << c.what;
        std::set<fs::path> after;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            after.insert(entry.path());
        // Equal sets show two things: no scratch file was added, and the link under the copy's
        // name was not removed.
        EXPECT_EQ(after, before) << c.what;
    }
}

// The source here is a FIFO, a folder or a link to a device, and an earlier copy already exists.
// The call has to return at once with empty text and leave that copy's bytes alone, so the source
// must be judged before the target is touched.
TEST(ScantraBasicTest, ANonRegularProjectIsRefusedWithoutWaitingAndTheOldCopyStays)
{
    struct Case {
        const char* what;
        // Creates the object under the project's own name; in these cases no regular project file
        // is ever written.
        std::function<void(const fs::path& project)> make;
    };
    // Opening a FIFO for reading normally blocks until a writer comes, so a plain open of the
    // first case would hang. /dev/null reads as an empty file, so without a check of the file type
    // the last case would replace the earlier copy by an empty one.
    const Case cases[] = {
        {"a FIFO without a writer", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path project = dir.path() / "p.tarnprj", copy = dir.path() / "p_scantra.tarnprj";
        c.make(project);
        writeFile(copy.string(), "earlier copy");
        // Starts with a text the call should not return, so that the empty result below must come
        // from the call and not from a lambda that did not finish.
        std::wstring result = L"unset";
        EXPECT_TRUE(testsupport::returnsWithoutWaitingOn(project.string(), [&] {
            result = ScantraBasic::copyPrj4Scantra(project.wstring());
        })) << c.what;
        EXPECT_EQ(result, L"") << c.what;
        EXPECT_EQ(readFile(copy.string()), "earlier copy") << c.what;
        std::size_t entries = 0;
        // Each of the two expected paths adds 1 and a stranger adds 100, so 2 means exactly
        // project and copy. A plain count would also be 2 if the copy had been replaced by a
        // scratch file; here that gives 101.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            entries += entry.path() == project || entry.path() == copy ? 1 : 100;
        EXPECT_EQ(entries, 2u) << c.what << ": no scratch file stays";
    }
}

// The counterpart for the target: the project is a regular file, but a FIFO has the copy's name.
TEST(ScantraBasicTest, ACopyTargetThatIsNoRegularFileIsLeftAlone)
{
    TempDir dir;
    const fs::path project = dir.path() / "p.tarnprj", copy = dir.path() / "p_scantra.tarnprj";
    writeFile(project.string(), "x");
    ASSERT_EQ(mkfifo(copy.c_str(), 0600), 0);
    std::wstring result = L"unset";
    // Opening a FIFO for writing normally blocks until a reader comes, so the wait is watched on
    // the copy's path this time, not on the project's.
    EXPECT_TRUE(testsupport::returnsWithoutWaitingOn(
        copy.string(), [&] { result = ScantraBasic::copyPrj4Scantra(project.wstring()); }));
    EXPECT_EQ(result, L"");
    // Still being a FIFO shows that the target was neither deleted nor replaced by a file renamed
    // onto it.
    EXPECT_TRUE(fs::is_fifo(copy));
}

#endif

// Copy construction and assignment have to compile and run. The name is then asked for without an
// object, so it cannot depend on one.
TEST(ScantraBasicTest, ObjectsCarryNothing)
{
    ScantraBasic a;
    ScantraBasic b(a);
    a = b;
    // The names have no folder and thus no separator, so the expected text needs no nativeName.
    EXPECT_EQ(ScantraBasic::Prj4Scantra(L"x.tarnprj"), L"x_scantra.tarnprj");
}

#ifndef _WIN32
// The start path lives in the machine's configuration folder, which a test
// points at a folder of its own (each test runs in a process of its own).
class ScantraStartPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // dir_ is a member and exists before SetUp runs. The folder is made here but not the file
        // in it, so a test starts with the file missing until it calls writeConfig.
        folder_ = dir_.path() / "technet-GmbH";
        std::filesystem::create_directory(folder_);
        // Puts the test's folder first in the colon-separated list. The variable is changed for
        // the whole process and not set back, which is why these tests depend on a process of
        // their own.
        ASSERT_EQ(setenv("XDG_CONFIG_DIRS", (dir_.str() + ":/etc/xdg").c_str(), 1), 0);
    }
    // Replaces the whole file, so the lines of one case are gone when the next is written.
    void writeConfig(const std::string& text) { writeFile((folder_ / "Scantra.conf").string(), text); }

    TempDir dir_;
    std::filesystem::path folder_;
};

// Asks first without a file, then with one in which no line counts: another name, the name in
// small letters and a line that starts with a number sign. The name is thus compared with regard
// to case and from the start of the line.
TEST_F(ScantraStartPathTest, WithoutTheFileOrTheNameEmpty)
{
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), L"");
    writeConfig("SV80=/opt/old\nsv90=/opt/case\n#SV90=/opt/comment\n");
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), L"");
}

// Rewrites the file for each case and asks again in the same process, so an answer kept from an
// earlier call would fail the next case.
TEST_F(ScantraStartPathTest, TheValueOfTheFirstMatchingLine)
{
    struct Case {
        const char* what;
        std::string text;
        std::wstring path;
    };
    // Blanks around the name and the value are dropped, while the one inside "/a b/c" stays. The
    // value begins after the first equals sign, so "/opt/a=b" keeps the second. The emoji is
    // expected as the two units D83D and DE00 even where wchar_t has 32 bits. The NUL case gives
    // its length, 16, because a string built from the bare literal would end at the NUL.
    const Case cases[] = {
        {"plain", "SV90=/opt/scantra/bin\n", L"/opt/scantra/bin"},
        {"among others, first wins", "Other=1\nSV90=/a b/c\nSV90=/second\n", L"/a b/c"},
        {"blanks and CR LF", "  SV90 \t= /opt/s \r\nx=y\r\n", L"/opt/s"},
        {"no final line feed", "SV90=/last", L"/last"},
        {"UTF-8 text", "SV90=/opt/\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\x80\n",
         std::wstring(L"/opt/\u00e9t\u00e9/") + wchar_t(0xD83D) + wchar_t(0xDE00)},
        {"an equals sign in the value", "SV90=/opt/a=b\n", L"/opt/a=b"},
        {"empty value", "SV90=\n", L""},
        {"cut at a NUL", std::string("SV90=/opt\0/rest\n", 16), L"/opt"},
    };
    for (const Case& c : cases) {
        writeConfig(c.text);
        EXPECT_EQ(ScantraBasic::getScantraStartPath(), c.path) << c.what;
    }
}

TEST_F(ScantraStartPathTest, AValueLongerThanTheRegistryBufferGivesEmptyText)
{
    // One slash and 263 letters make 264 units, the longest value that is returned. One more
    // letter makes 265, and the answer is empty text, not a shortened path.
    const std::string longest = "/" + std::string(263, 'p');
    writeConfig("SV90=" + longest + "\n");
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), widen(longest));
    writeConfig("SV90=" + longest + "q\n");
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), L"");
    // Counted in UTF-16 units: a character outside the basic plane counts twice.
    writeConfig("SV90=" + std::string(262, 'p') + "\xF0\x9F\x98\x80\n");
    // 262 letters and the two units of the pair make 264, just within the limit.
    EXPECT_EQ(ScantraBasic::getScantraStartPath().size(), 264u);
    // 263 letters and a pair are 264 characters but 265 units, so counting characters would
    // wrongly let this value through.
    writeConfig("SV90=" + std::string(263, 'p') + "\xF0\x9F\x98\x80\n");
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), L"");
}

// The first folder of the list has technet-GmbH but no Scantra.conf, and the second has both. The
// search must not go on to the second, so the answer is empty.
TEST_F(ScantraStartPathTest, OnlyTheFirstConfigurationFolderCounts)
{
    TempDir second;
    std::filesystem::create_directory(second.path() / "technet-GmbH");
    writeFile((second.path() / "technet-GmbH/Scantra.conf").string(), "SV90=/from/second\n");
    ASSERT_EQ(setenv("XDG_CONFIG_DIRS", (dir_.str() + ":" + second.str()).c_str(), 1), 0);
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), L"");
    // With the order turned round the same files give the second folder's value, which shows that
    // the empty answer came from the order and that the variable is read anew.
    ASSERT_EQ(setenv("XDG_CONFIG_DIRS", (second.str() + ":" + dir_.str()).c_str(), 1), 0);
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), L"/from/second");
}

#else

// The start path is the registry value SV90 of HKEY_LOCAL_MACHINE\Software\technet-GmbH\Scantra,
// which the test writes itself and removes afterwards. One test, so that no
// other test process of the same Wine prefix sees the value meanwhile.
class ScantraStartPathTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so the machine-wide values do not outlive the test.
    void TearDown() override
    {
        EXPECT_TRUE(testsupport::removeMachineValue(kKey, kName));
        EXPECT_TRUE(testsupport::removeMachineValue(kKey, kOtherName));
    }
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper;
    // the calling loop goes on to its comparison.
    static void write(const std::wstring& value) { ASSERT_TRUE(testsupport::writeMachineText(kKey, kName, value)); }

    static constexpr const char* kKey = "Software\\technet-GmbH\\Scantra";
    static constexpr const char* kName = "SV90";
    static constexpr const char* kOtherName = "SV80";
};

TEST_F(ScantraStartPathTest, TheRegistryValueUpToTheBufferSize)
{
    // Clears a value that an interrupted earlier run may have left, since the next check needs it
    // to be absent.
    ASSERT_TRUE(testsupport::removeMachineValue(kKey, kName));
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), L"") << "no value";
    ASSERT_TRUE(testsupport::writeMachineText(kKey, kOtherName, L"C:\\old"));
    EXPECT_EQ(ScantraBasic::getScantraStartPath(), L"") << "another value only";

    struct Case {
        const char* what;
        std::wstring value;
        std::wstring path;
    };
    // Written as two separate units, so that the lengths in the table can be counted directly.
    const std::wstring pair{wchar_t(0xD83D), wchar_t(0xDE00)};
    // The limit is the same 264 units as for the file: "C:" and 262 letters fit, one letter more
    // gives empty text. A pair counts as two, so 262 letters and a pair fit, while 263 and a pair
    // make 265. The NUL case states its length of 11 so that the text after the NUL reaches the
    // registry helper.
    const Case cases[] = {
        {"plain", L"C:\\Program Files\\Scantra", L"C:\\Program Files\\Scantra"},
        {"UTF-16 text", L"D:\\\u00e9t\u00e9\\" + pair, L"D:\\\u00e9t\u00e9\\" + pair},
        {"empty value", L"", L""},
        {"cut at a NUL", std::wstring(L"C:\\opt\0rest", 11), L"C:\\opt"},
        {"longest", L"C:" + std::wstring(262, L'p'), L"C:" + std::wstring(262, L'p')},
        {"one unit too long", L"C:" + std::wstring(263, L'p'), L""},
        {"a pair counts twice", std::wstring(262, L'p') + pair, std::wstring(262, L'p') + pair},
        {"a pair past the end", std::wstring(263, L'p') + pair, L""},
    };
    for (const Case& c : cases) {
        write(c.value);
        EXPECT_EQ(ScantraBasic::getScantraStartPath(), c.path) << c.what;
    }
}

#endif
