/*
 * Runs the FileName operations that reach the disk on real files: Exist, Delete, MkDir, rename and
 * ToShortPathName. Each test works in the temporary folder of its fixture, passes names to
 * FileName as wide text from wide(), and checks the effect with std::filesystem rather than with
 * FileName itself. Expectations that depend on the system, such as short names and the encoding on
 * disk, are chosen by the preprocessor. Within a test, later steps often build on files left by
 * earlier ones, so their order matters.
 */
#include <tarntools/files/FileName.h>

#include <tarntools/core/TarnConvert.h>

#include "support/TestSupport.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#endif

using tarnsdll::FileName;
using tarnsdll::TarnConvert;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so `dir` is new each time and names such
// as "file" or "folder" can be used again without clashes.
class FileSystemTest : public ::testing::Test
{
protected:
    // A name inside the temporary folder as a wide FileName text, in the
    // canonical form with '/' separators (the temporary folder's name has the
    // system's separators, backslashes on Windows).
    std::wstring wide(const std::string& name) const
    {
        std::wstring w;
        return TarnConvert::UTF8_to_UTF16((dir.path() / name).generic_string(), w);
    }

    // The name of a file inside the temporary folder as ToShortPathName gives
    // it when it works: the system's short form of the name (Windows; Wine
    // gives the temporary folder one), in the canonical form with '/'. POSIX
    // file systems have no short names: the name itself.
    std::string shortForm(const std::string& name) const
    {
        const std::filesystem::path full = dir.path() / name;
#ifdef _WIN32
        wchar_t shortName[MAX_PATH] = {};
        const DWORD n = GetShortPathNameW(full.wstring().c_str(), shortName, MAX_PATH);
        EXPECT_GT(n, 0u) << full.string();
        // With a buffer that is too small the call returns the size it needs instead of failing
        // with 0, so both limits have to be checked. The file must exist by then, or there is no
        // short form to ask for.
        EXPECT_LT(n, static_cast<DWORD>(MAX_PATH)) << full.string();
        return std::filesystem::path(shortName).generic_string();
#else
        return full.string();
#endif
    }

    TempDir dir;
};

} // namespace

// Exist answers for files and folders alike, Delete only removes files. An empty name does not
// exist.
TEST_F(FileSystemTest, ExistAndDelete)
{
    writeFile(dir / "a.txt", "x");
    fs::create_directory(dir / "folder");

    EXPECT_TRUE(FileName(wide("a.txt")).Exist());
    EXPECT_TRUE(FileName(wide("folder")).Exist());
    EXPECT_FALSE(FileName(wide("missing")).Exist());
    EXPECT_FALSE(FileName().Exist());

    FileName file(wide("a.txt"));
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(file.WString(), wide("a.txt")) << "the object keeps its name";
    // The same object can be asked again because Delete left its name in place; false now means
    // that there was no file to remove.
    EXPECT_FALSE(file.Delete()) << "deleted already";

    EXPECT_FALSE(FileName(wide("folder")).Delete()) << "never a folder";
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

#ifdef _WIN32
// The kernel gets the wide name itself: the file is there under the same
// UTF-16 units, a surrogate pair included.
TEST_F(FileSystemTest, KernelSeesTheWideName)
{
    const struct {
        const char* what;
        std::wstring name;
    } cases[] = {
        {"BMP character", L"\u00e4\u20ac.txt"},
        {"surrogate pair", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), L'p'}},
    };
    for (const auto& c : cases) {
        FileName name(dir.path().wstring());
        name.AddName(c.name);
        // Creates the file; whether it has a short name depends on the volume
        // (Wine reports none for its drives).
        name.ToShortPathName(nullptr);
        const fs::path onDisk = dir.path() / c.name;
        EXPECT_TRUE(fs::exists(onDisk)) << c.what;
        // A matching entry adds 1 and any other adds 100, so a sum of 1 proves both the spelling
        // and that nothing else was created. One wrongly spelled file would give 100, a stray one
        // beside the right one 101.
        std::size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            entries += entry.path().filename().wstring() == c.name ? 1 : 100;
        EXPECT_EQ(entries, 1u) << c.what << ": the folder lists the name itself";
        EXPECT_TRUE(name.Exist()) << c.what;
        // Also clears the folder for the next row, whose count expects a single entry.
        EXPECT_TRUE(name.Delete()) << c.what;
        EXPECT_FALSE(fs::exists(onDisk)) << c.what;
    }
}
#else
// ToShortPathName creates the file, and std::filesystem then looks for it under the expected UTF-8
// bytes. A surrogate pair and the single value for the same character have to give the same four
// bytes, while half a pair becomes U+FFFD, the bytes EF BF BD.
TEST_F(FileSystemTest, KernelSeesUtf8Names)
{
    const struct {
        const char* what;
        std::wstring name;
        // The letters "p" and "v" keep the two rows for U+1F600 apart; without them both would
        // name the same file.
        std::string onDisk;
    } cases[] = {
        {"BMP character", L"\u00e4\u20ac.txt", "\xC3\xA4\xE2\x82\xAC.txt"},
        {"surrogate pair combined", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), L'p'}, "\xF0\x9F\x98\x80p"},
        {"value above 0xFFFF", std::wstring{wchar_t(0x1F600), L'v'}, "\xF0\x9F\x98\x80v"},
        {"lone surrogate", std::wstring{L'l', wchar_t(0xDC00)}, "l\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        FileName name(dir.path().wstring());
        name.AddName(c.name);
        bool ok = false;
        name.ToShortPathName(&ok);
        EXPECT_TRUE(ok) << c.what;
        EXPECT_TRUE(fs::exists(dir / c.onDisk)) << c.what;
        EXPECT_TRUE(name.Exist()) << c.what;
        EXPECT_TRUE(name.Delete()) << c.what;
        EXPECT_FALSE(fs::exists(dir / c.onDisk)) << c.what;
    }
}
#endif

TEST_F(FileSystemTest, MkDir)
{
    writeFile(dir / "file", "content");
    EXPECT_TRUE(FileName(wide("file")).MkDir()) << "an existing file counts";
    EXPECT_TRUE(fs::is_regular_file(dir / "file"));

    // The ".." is resolved in the text before anything is created: "t/a/../b" becomes "t/b", so
    // "t/a" never appears.
    EXPECT_TRUE(FileName(wide("t/a/../b")).MkDir());
    EXPECT_TRUE(fs::is_directory(dir / "t/b"));
    EXPECT_FALSE(fs::exists(dir / "t/a"));

    // One call creates all three levels; the "." and the slash at the end add none.
    EXPECT_TRUE(FileName(wide("x/./y/z/")).MkDir());
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
    EXPECT_TRUE(FileName(wide("x/y/z")).MkDir()) << "exists already";

    // Relies on the "x" created above: "x/q/.." comes down to "x", so there is nothing to create.
    EXPECT_TRUE(FileName(wide("x/q/..")).MkDir()) << "normalises to a folder that exists";
    EXPECT_FALSE(fs::exists(dir / "x/q"));

    EXPECT_FALSE(FileName(wide("file/sub")).MkDir()) << "below a file";
    EXPECT_FALSE(FileName().MkDir());
}

// The last element is taken as a file name and left out, whether or not such a file exists. The
// missing folders above it are created, and the object keeps its full name.
TEST_F(FileSystemTest, MkDirWithoutName)
{
    FileName name(wide("new/deeper/file.txt"));
    EXPECT_TRUE(name.MkDirWithoutName());
    EXPECT_TRUE(fs::is_directory(dir / "new/deeper"));
    EXPECT_FALSE(fs::exists(dir / "new/deeper/file.txt"));
    EXPECT_EQ(name.WString(), wide("new/deeper/file.txt"));

    // Without a slash there is no folder part to create, which counts as failure. In the next
    // check the slash is the first unit and the folder is the root.
    EXPECT_FALSE(FileName(L"file.txt").MkDirWithoutName());
    EXPECT_TRUE(FileName(L"/file.txt").MkDirWithoutName()) << "the root folder exists";
    EXPECT_FALSE(fs::exists("/file.txt"));
}

TEST_F(FileSystemTest, RenameForms)
{
    writeFile(dir / "one", "1");
    EXPECT_EQ(FileName::rename(wide("one").c_str(), wide("two").c_str()), 0);
    EXPECT_EQ(readFile(dir / "two"), "1");
    EXPECT_FALSE(fs::exists(dir / "one"));

    EXPECT_EQ(FileName::rename(wide("two"), wide("three")), 0);
    EXPECT_EQ(FileName::rename((dir / "three").c_str(), (dir / "four").c_str()), 0) << "narrow, code page";
    EXPECT_EQ(FileName::rename(dir / "four", dir / "f\xC3\xBCnf"), 0) << "std::string, UTF-8";
    EXPECT_EQ(readFile(dir / "f\xC3\xBCnf"), "1");

    // The explicit lengths 8 and 2 count the leading NUL; without them the added strings would be
    // empty. The rename has to see only the parts in front of the NULs.
    EXPECT_EQ(FileName::rename(dir / "f\xC3\xBCnf" + std::string("\0ignored", 8), dir / "six" + std::string("\0x", 2)),
              0)
        << "std::string forms stop at the first NUL";
    EXPECT_EQ(readFile(dir / "six"), "1");

    fs::create_directory(dir / "sub");
    EXPECT_EQ(FileName::rename(wide("six"), wide("sub/moved")), 0) << "moves to another folder";
    EXPECT_EQ(readFile(dir / "sub/moved"), "1");
}

// An existing target makes the call fail and leaves both files alone, unlike POSIX rename(), which
// replaces the target.
TEST_F(FileSystemTest, RenameNeverReplaces)
{
    writeFile(dir / "from", "from");
    writeFile(dir / "to", "to");
    // Cleared first, so that the EEXIST checked below can only come from this call.
    errno = 0;
    EXPECT_EQ(FileName::rename(wide("from"), wide("to")), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(dir / "from"), "from");
    EXPECT_EQ(readFile(dir / "to"), "to");

    EXPECT_EQ(FileName::rename((dir / "from").c_str(), (dir / "to").c_str()), -1) << "narrow form";
    EXPECT_EQ(readFile(dir / "to"), "to");

    // Reset again, because EEXIST from the calls above could otherwise still be there.
    errno = 0;
    EXPECT_EQ(FileName::rename(wide("missing"), wide("other")), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(dir / "other"));
}

// A missing file is created empty, an existing one keeps its content, and the object takes over
// the short form as its name. The success flag is optional: null is passed where it is not wanted.
TEST_F(FileSystemTest, ToShortPathName)
{
    FileName missing(wide("created.txt"));
    const std::string created = missing.ToShortPathName(nullptr);
    EXPECT_TRUE(fs::is_regular_file(dir / "created.txt"));
    EXPECT_EQ(fs::file_size(dir / "created.txt"), 0u);
    EXPECT_EQ(created, shortForm("created.txt"));
    // Compares the files behind the two paths and not their spelling, which differs where the
    // system has a short form.
    EXPECT_TRUE(fs::equivalent(created, dir / "created.txt")) << created;

    writeFile(dir / "kept.txt", "content stays");
    FileName existing = FileName(wide("kept.txt"));
    // Starts with the opposite of the expected answer, so a call that never wrote the flag would
    // be noticed.
    bool ok = false;
    const std::string kept = existing.ToShortPathName(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(kept, shortForm("kept.txt"));
    EXPECT_TRUE(fs::equivalent(kept, dir / "kept.txt")) << kept;
    EXPECT_EQ(readFile(dir / "kept.txt"), "content stays");
    std::wstring keptWide;
    EXPECT_EQ(existing.WString(), TarnConvert::UTF8_to_UTF16(kept, keptWide)) << "the name is its short form now";

    // Failures hand back the name unchanged, in its canonical form.
    const struct {
        const char* what;
        std::string name;
        // Sets up what the row needs on disk; the row with the missing folder needs nothing.
        std::function<void()> prepare;
    } failures[] = {
        {"a folder that does not exist", "no/such/folder/f.txt", [] {}},
        {"a folder, which cannot be opened as a file", "folder", [this] { fs::create_directory(dir / "folder"); }},
    };
    for (const auto& c : failures) {
        c.prepare();
        FileName name(wide(c.name));
        // Set to true before each row, so the false checked below has to come from the call.
        ok = true;
        EXPECT_EQ(std::string(name.ToShortPathName(&ok)), (dir.path() / c.name).generic_string()) << c.what;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(name.WString(), wide(c.name)) << c.what;
    }
    // The failed attempt must not have created the missing parent folders; that is the work of
    // MkDir and MkDirWithoutName.
    EXPECT_FALSE(fs::exists(dir / "no"));
}
