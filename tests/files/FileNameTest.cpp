/*
 * Checks how FileName builds, changes, compares and converts path text, without asking the disk
 * about the names. The larger tests are tables: a loop applies each row to a fresh object, so rows
 * do not influence one another. Start values mostly come through raw(), which assigns without
 * normalising; the expected path then shows whether an operation normalises the name, its argument
 * or neither. Code page behaviour is kept in TextForms, which switches the shared code page to
 * CP1252 and sets it to UTF-8 before its last checks.
 */
#include <tarntools/files/FileName.h>

#include <tarntools/core/TarnConvert.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using tarnsdll::FileName;
using tarnsdll::TarnConvert;

namespace {

// One operation on a name held exactly as `start` (assigned without normalising):
// the path it leaves, and the text of its result where it has one.
struct OperationCase {
    // Printed when a check fails: the rows share the same two EXPECT lines, so only this label
    // tells them apart.
    const char* what;
    std::wstring start;
    // Takes the name by reference because the loop compares that same object with `path` after the
    // call.
    std::function<std::wstring(FileName&)> op; // returns the result as text ("" when none)
    std::wstring path;
    std::wstring result;
};

// Turns a yes/no answer into text, so that bool results and string results fit the one `result`
// column.
std::wstring flag(bool b)
{
    return b ? L"true" : L"false";
}

// Widens a narrow result for the `result` column, as the narrow Replace row needs. The returned
// string is a value of its own and does not depend on the local `w`.
std::wstring fromUtf8(const char* s)
{
    std::wstring w;
    return TarnConvert::UTF8_to_UTF16(s, w);
}

// Assignment is the way in here because the constructor would turn "a\b" into "a/b" before the
// operation under test has run.
FileName raw(const std::wstring& text)
{
    FileName f;
    f = text;
    return f;
}

} // namespace

// The constructor, Set and Normalize have to agree on one canonical text. Case and ".." stay as
// they are. The place of the first "//" matters: in "ab//c//d" it is at index 2 and both runs
// collapse to "ab/c/d", while in "a//b//c" it is at index 1 and both stay.
TEST(FileNameTest, CanonicalForm)
{
    // Each "\\" in a literal is one backslash. The row \\srv\\x therefore starts with a network
    // prefix, which stays, and its second pair becomes a single slash: \\srv/x.
    const struct {
        std::wstring in, out;
    } cases[] = {
        {L"C:\\data\\scan.txt", L"C:/data/scan.txt"},
        {L"\\\\server\\share\\a.txt", L"\\\\server/share/a.txt"},
        {L"//server/share", L"\\\\server/share"},
        {L"/\\x", L"\\\\x"}, // slash() makes "//", then it becomes a network name
        {L"C:/a/./b//c.txt", L"C:/a/b/c.txt"},
        {L"a//b", L"a//b"}, // first "//" at index 1 stops the collapsing
        {L"a//b//c", L"a//b//c"},
        {L"ab//c//d", L"ab/c/d"},
        {L"ab///c////d", L"ab/c/d"},
        {L"a/././b", L"a/b"},
        {L"a/./././b/.", L"a/b/."},
        {L"a/.//b", L"a/b"},
        {L"a//./b", L"a//b"},
        {L"a/../b", L"a/../b"},
        {L"./a/", L"./a/"},
        {L"\\\\srv\\\\x", L"\\\\srv/x"},
        {L"", L""},
        {L"Mixed/CASE", L"Mixed/CASE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileName(c.in).WString(), c.out) << "constructor";
        FileName f;
        EXPECT_EQ(f.Set(c.in).WString(), c.out) << "Set";
        // Starts from the unchanged input; a name built by the constructor would already be
        // canonical and leave Normalize nothing to do.
        FileName g = raw(c.in);
        g.Normalize();
        EXPECT_EQ(g.WString(), c.out) << "Normalize";
        // The canonical form has to be a fixed point. A network name is the delicate case, since
        // its leading backslashes are themselves separators that a second pass must bring back
        // unchanged.
        g.Normalize();
        EXPECT_EQ(g.WString(), c.out) << "Normalize twice";
    }
}

// Each row checks both the path left behind and the returned text. Queries such as IsAbs or
// GetDrive state the path too, which shows that asking does not alter the name: "\x" still has its
// backslash afterwards.
TEST(FileNameTest, Operations)
{
    // The Replace rows depend on where the search resumes. With a text that is not longer it
    // starts over: "aaaa" with "aa" to "a" goes through "aaa" and "aa" to "a", and "aab" with "ab"
    // to "ba" goes through "aba" to "baa". With a longer text it goes on behind the inserted part,
    // so "a" to "aa" turns "a.a" into "aa.aa" and ends, although the new text contains the search
    // text.
    const OperationCase cases[] = {
        // composition
        {"AddPath to folder", L"C:/data", [](FileName& f) { return flag(f.AddPath(L"sub")); }, L"C:/data/sub", L"true"},
        {"AddPath to folder with slash", L"C:/data/", [](FileName& f) { return flag(f.AddPath("sub")); },
         L"C:/data/sub", L"true"},
        {"AddPath drops one leading backslash", L"C:/data", [](FileName& f) { return flag(f.AddPath(L"\\sub")); },
         L"C:/data/sub", L"true"},
        {"AddPath of a drive replaces", L"C:/data",
         [](FileName& f) { return flag(f.AddPath(std::string("D:/other"))); }, L"D:/other", L"true"},
        {"AddPath of a drive keeps its backslashes", L"C:/data",
         [](FileName& f) { return flag(f.AddPath(L"D:\\o\\p")); }, L"D:\\o\\p", L"true"},
        {"AddPath of empty text", L"C:\\data", [](FileName& f) { return flag(f.AddPath(L"")); }, L"C:\\data", L"true"},
        {"AddPath on empty name", L"", [](FileName& f) { return flag(f.AddPath(L"sub")); }, L"/sub", L"true"},
        {"AddPath slashes the path, not the argument", L"a\\b", [](FileName& f) { return flag(f.AddPath(L"c\\d")); },
         L"a/b/c\\d", L"true"},
        {"AddPath string stops at NUL", L"a", [](FileName& f) { return flag(f.AddPath(std::string("b\0c", 3))); },
         L"a/b", L"true"},
        {"AddName normalises", L"C:/a", [](FileName& f) { return flag(f.AddName(L"b.txt")); }, L"C:/a/b.txt", L"true"},
        {"AddName keeps a leading separator", L"C:/a", [](FileName& f) { return flag(f.AddName(L"/./b\\c")); },
         L"C:/a/b/c", L"true"},
        {"InsertPath into absolute", L"C:/data/a.txt",
         [](FileName& f) {
             // The new folder goes between the folder part and the last element, not in front of
             // the whole path.
             f.InsertPath(L"sub");
             return std::wstring();
         },
         L"C:/data/sub/a.txt", L""},
        {"InsertPath drive replaces folder", L"C:/data/a.txt",
         [](FileName& f) {
             // An argument with a drive takes the place of the whole folder part, so only "a.txt"
             // survives from the old path.
             f.InsertPath("D:/x");
             return std::wstring();
         },
         L"D:/x/a.txt", L""},
        {"InsertPath before relative", L"a.txt",
         [](FileName& f) {
             f.InsertPath(L"C:/data");
             return std::wstring();
         },
         L"C:/data/a.txt", L""},
        {"InsertPath on empty name", L"",
         [](FileName& f) {
             // With no last element to follow, the joining slash still stays at the end.
             f.InsertPath(L"C:/data");
             return std::wstring();
         },
         L"C:/data/", L""},
        {"InsertPath two units count as relative", L"C:",
         [](FileName& f) {
             // The bare "C:" is not taken as absolute here, so the folder lands in front of the
             // drive text. GetDrive, further down, does report a drive for a name of the same two
             // units.
             f.InsertPath(L"x");
             return std::wstring();
         },
         L"x/C:", L""},
        {"InsertPath of empty text normalises", L"a\\.\\b",
         [](FileName& f) {
             // Inserting nothing still rewrites the name, unlike AddPath with empty text, which
             // leaves "C:\data" with its backslash.
             f.InsertPath(L"");
             return std::wstring();
         },
         L"a/b", L""},
        {"RelPath", L"C:/data/sub/a.txt",
         [](FileName& f) {
             // The slash behind the base goes as well, so the result is "sub/a.txt" and not
             // "/sub/a.txt", which would count as absolute.
             f.RelPath(L"C:/data");
             return std::wstring();
         },
         L"sub/a.txt", L""},
        {"RelPath is case-sensitive", L"C:/data/sub/a.txt",
         [](FileName& f) {
             // Only the drive letter differs in case, and the name stays whole. The == operators
             // and endsWith ignore case, so a match there does not mean that RelPath will strip
             // the base.
             f.RelPath("c:/data");
             return std::wstring();
         },
         L"C:/data/sub/a.txt", L""},
        {"RelPath of itself", L"C:/data",
         [](FileName& f) {
             f.RelPath(std::string("C:/data"));
             return std::wstring();
         },
         L"", L""},
        {"RelPath keeps a lone slash", L"C:/data/",
         [](FileName& f) {
             // Here the slash is all that follows the base and it is kept, whereas a slash with
             // more text behind it is dropped.
             f.RelPath(L"C:/data");
             return std::wstring();
         },
         L"/", L""},
        {"RelPath with empty base", L"C:/data",
         [](FileName& f) {
             f.RelPath(L"");
             return std::wstring();
         },
         L"C:/data", L""},
        {"+= appends unchanged", L"a",
         [](FileName& f) {
             // Plain concatenation: no separator is put in and nothing is normalised. Joining path
             // elements is the work of AddPath and AddName.
             f += L"\\b//c";
             return std::wstring();
         },
         L"a\\b//c", L""},
        {"+= null changes nothing", L"a",
         [](FileName& f) {
             // The cast names the narrow overload; a bare nullptr has no character type to choose
             // one by.
             f += static_cast<const char*>(nullptr);
             return std::wstring();
         },
         L"a", L""},
        {"+= FileName up to its NUL", L"a",
         [](FileName& f) {
             // The explicit length 3 carries the NUL and the "c" into the string. Without it the
             // literal would already end at "b" and the row would prove nothing about FileName.
             f += raw(std::wstring(L"b\0c", 3));
             return std::wstring();
         },
         L"ab", L""},
        {"RemoveName", L"C:\\a\\b", [](FileName& f) { return flag(f.RemoveName()); }, L"C:/a", L"true"},
        {"RemoveName to drive", L"C:/a", [](FileName& f) { return flag(f.RemoveName()); }, L"C:", L"true"},
        {"RemoveName of root element", L"/a", [](FileName& f) { return flag(f.RemoveName()); }, L"", L"true"},
        {"RemoveName without slash", L"a.txt", [](FileName& f) { return flag(f.RemoveName()); }, L"", L"false"},
        {"RemovePath", L"C:\\a\\b.txt", [](FileName& f) { return flag(f.RemovePath()); }, L"b.txt", L"true"},
        {"RemovePath without slash", L"b.txt", [](FileName& f) { return flag(f.RemovePath()); }, L"b.txt", L"false"},
        {"trim", L" \t\r\n\v\fa b\n ", [](FileName& f) { return std::wstring(f.trim()); }, L"a b", L"a b"},
        {"trim of blanks only", L" \t ", [](FileName& f) { return std::wstring(f.trim()); }, L"", L""},
        {"makeLower folds A to Z only", L"AbC/\u00c4\u0100",
         [](FileName& f) {
             f.makeLower();
             return std::wstring();
         },
         L"abc/\u00c4\u0100", L""},
        // extensions
        {"getExtW", L"archive.tar.gz", [](FileName& f) { return std::wstring(f.getExtW()); }, L"archive.tar.gz", L"gz"},
        {"getExtW dot in folder", L"C:/dir.old/file", [](FileName& f) { return std::wstring(f.getExtW()); },
         L"C:/dir.old/file", L"old/file"},
        {"getExtW after a call with extension", L"readme",
         [](FileName& f) {
             // The first call leaves "txt" as an earlier result in the same object. After the name
             // has changed to one without an extension, the second call must give empty text and
             // not that old result.
             f = L"x.txt";
             f.getExtW();
             f = L"readme";
             return std::wstring(f.getExtW());
         },
         L"readme", L""},
        {"getExtW ending in dot", L"a.", [](FileName& f) { return std::wstring(f.getExtW()); }, L"a.", L""},
        {"RemoveExt", L"a/b.c.d", [](FileName& f) { return flag(f.RemoveExt()); }, L"a/b.c", L"true"},
        {"RemoveExt without dot", L"a/b", [](FileName& f) { return flag(f.RemoveExt()); }, L"a/b", L"false"},
        {"RemoveExt of an ending with dot", L"a/b.TXT", [](FileName& f) { return flag(f.RemoveExt(L".txt")); }, L"a/b",
         L"true"},
        {"RemoveExt of an ending without dot", L"a/b.txt", [](FileName& f) { return flag(f.RemoveExt("TXT")); },
         L"a/b.", L"true"},
        {"RemoveExt of a missing ending", L"a/b.txt",
         [](FileName& f) { return flag(f.RemoveExt(std::string(".dat"))); }, L"a/b.txt", L"false"},
        {"RemoveExt of the whole name", L".txt", [](FileName& f) { return flag(f.RemoveExt(L".txt")); }, L".txt",
         L"false"},
        {"RemoveExt of empty text", L"a.txt", [](FileName& f) { return flag(f.RemoveExt(L"")); }, L"a.txt", L"true"},
        {"RemoveExtFull", L"a/b.txt",
         [](FileName& f) {
             // Preset to a marker, so the row shows whether `ext` was written: on success it
             // receives the ending with its dot, ".txt".
             std::wstring ext = L"old";
             return flag(f.RemoveExtFull(ext)) + L" " + ext;
         },
         L"a/b", L"true .txt"},
        {"RemoveExtFull of a leading dot", L".profile",
         [](FileName& f) {
             // A dot that starts the name does not begin an extension, so the call fails and has
             // to leave the marker in place.
             std::wstring ext = L"old";
             return flag(f.RemoveExtFull(ext)) + L" " + ext;
         },
         L".profile", L"false old"},
        {"ReplaceExt with dot", L"a/b.dat",
         [](FileName& f) {
             // The old ending is cut together with its dot and the new text is appended as given:
             // "a/b.dat" becomes "a/b", then "a/b.txt".
             f.ReplaceExt(L".txt");
             return std::wstring();
         },
         L"a/b.txt", L""},
        {"ReplaceExt without dot", L"a/b.dat",
         [](FileName& f) {
             // Since the dot went with the old ending and none is added, "txt" ends up directly
             // behind the "b". Callers have to pass the dot themselves; AddExt, in contrast,
             // supplies it.
             f.ReplaceExt("txt");
             return std::wstring();
         },
         L"a/btxt", L""},
        {"ReplaceExt null", L"a/b.dat",
         [](FileName& f) {
             // Null means no change here; it does not remove the extension.
             f.ReplaceExt(static_cast<const char*>(nullptr));
             return std::wstring();
         },
         L"a/b.dat", L""},
        {"ReplaceExt no extension", L"a/b",
         [](FileName& f) {
             f.ReplaceExt(std::string(".x"));
             return std::wstring();
         },
         L"a/b.x", L""},
        {"AddExt", L"C:/a/report",
         [](FileName& f) {
             f.AddExt(L"txt");
             return std::wstring();
         },
         L"C:/a/report.txt", L""},
        {"AddExt present ignoring case", L"C:/a/report.txt",
         [](FileName& f) {
             // The ending is already there apart from its case, so nothing is appended and the
             // existing spelling stays.
             f.AddExt(".TXT");
             return std::wstring();
         },
         L"C:/a/report.txt", L""},
        {"AddExt on the ending itself", L".txt",
         [](FileName& f) {
             // A name that consists of the ending alone does not count as having it, so the ending
             // is added once more. endsWith draws the same line: a text equal to the suffix does
             // not end with it.
             f.AddExt(std::string("txt"));
             return std::wstring();
         },
         L".txt.txt", L""},
        {"AddExt null", L"a",
         [](FileName& f) {
             f.AddExt(static_cast<const wchar_t*>(nullptr));
             return std::wstring();
         },
         L"a", L""},
        {"AddExt wide stops at NUL", L"a",
         [](FileName& f) {
             // The four units are "g", "z", NUL and "x"; only the two before the NUL are added.
             f.AddExt(std::wstring(L"gz\0x", 4));
             return std::wstring();
         },
         L"a.gz", L""},
        {"AddExt trims", L" a ",
         [](FileName& f) {
             // The blanks go before the ending is joined. Otherwise the one behind the "a" would
             // be left inside the name, as in "a .b".
             f.AddExt(L"b");
             return std::wstring();
         },
         L"a.b", L""},
        // drive
        {"HasDrive", L"C", [](FileName& f) { return flag(f.HasDrive()); }, L"C", L"false"},
        {"IsAbs of root", L"/x", [](FileName& f) { return flag(f.IsAbs()); }, L"/x", L"true"},
        {"IsAbs of backslash", L"\\x", [](FileName& f) { return flag(f.IsAbs()); }, L"\\x", L"true"},
        {"IsAbs of relative", L"x/y", [](FileName& f) { return flag(f.IsAbs()); }, L"x/y", L"false"},
        {"GetDrive", L"c:", [](FileName& f) { return f.GetDrive(); }, L"c:", L"c:"},
        {"GetDrive without", L"/x", [](FileName& f) { return f.GetDrive(); }, L"/x", L""},
        {"SetDrive replace", L"C:/x/y",
         [](FileName& f) {
             // The flag decides whether a drive already in the name gives way: true puts D: in
             // place of C:, false in the next row keeps C:.
             f.SetDrive(L"D:", true);
             return std::wstring();
         },
         L"D:/x/y", L""},
        {"SetDrive keep", L"C:/x/y",
         [](FileName& f) {
             f.SetDrive(L"D:", false);
             return std::wstring();
         },
         L"C:/x/y", L""},
        {"SetDrive relative", L"data/x",
         [](FileName& f) {
             // Without a drive in the name, false does not hold the new one back. The relative
             // path also gets a slash behind the drive and so becomes absolute.
             f.SetDrive(L"D:", false);
             return std::wstring();
         },
         L"D:/data/x", L""},
        {"SetDrive rooted", L"/data/x",
         [](FileName& f) {
             // Both sides bring a separator, the drive a backslash and the name a slash; exactly
             // one slash remains between them.
             f.SetDrive("D:\\", false);
             return std::wstring();
         },
         L"D:/data/x", L""},
        {"SetDrive empty name", L"",
         [](FileName& f) {
             f.SetDrive(L"D:", true);
             return std::wstring();
         },
         L"D:/", L""},
        {"SetDrive empty name, drive with slash", L"",
         [](FileName& f) {
             // The drive text already ends in a separator, so no slash is added, and its backslash
             // is not converted either.
             f.SetDrive(L"D:\\", true);
             return std::wstring();
         },
         L"D:\\", L""},
        {"SetDrive null", L"a",
         [](FileName& f) {
             f.SetDrive(static_cast<const char*>(nullptr), true);
             return std::wstring();
         },
         L"a", L""},
        // replacement
        {"Replace", L"C:/old/a", [](FileName& f) { return std::wstring(f.Replace(L"/old/", L"/new/")); }, L"C:/new/a",
         L"C:/new/a"},
        {"Replace searches again from the start", L"aaaa",
         [](FileName& f) { return std::wstring(f.Replace(L"aa", L"a")); }, L"a", L"a"},
        {"Replace text formed by a replacement", L"abbc",
         [](FileName& f) { return std::wstring(f.Replace(L"bc", L"c")); }, L"ac", L"ac"},
        {"Replace empty search text", L"abc", [](FileName& f) { return std::wstring(f.Replace(L"", L"x")); }, L"abc",
         L"abc"},
        {"Replace with a text containing it", L"a.a", [](FileName& f) { return std::wstring(f.Replace(L"a", L"aa")); },
         L"aa.aa", L"aa.aa"},
        {"Replace same length searches again from the start", L"aab",
         [](FileName& f) { return std::wstring(f.Replace(L"ab", L"ba")); }, L"baa", L"baa"},
        {"Replace with a longer text goes on behind it", L"aaaab",
         [](FileName& f) { return std::wstring(f.Replace(L"ab", L"bbaa")); }, L"aaabbaa", L"aaabbaa"},
        {"Replace with a longer text, all occurrences", L"C:/old/a/old/b",
         [](FileName& f) { return std::wstring(f.Replace(L"/old/", L"/older/")); }, L"C:/older/a/older/b",
         L"C:/older/a/older/b"},
        {"Replace to empty", L"x/y/x", [](FileName& f) { return std::wstring(f.Replace(L"x", L"")); }, L"/y/", L"/y/"},
        {"Replace narrow normalises its texts", L"C:/old/a",
         [](FileName& f) { return fromUtf8(f.Replace(std::string("\\old\\"), std::string("\\\\new\\"))); },
         L"C:\\\\new/a", L"C:\\\\new/a"},
    };
    for (const auto& c : cases) {
        FileName f = raw(c.start);
        // The operation runs first and its result is stored, because the path check below has to
        // see the name as the operation left it.
        const std::wstring result = c.op(f);
        EXPECT_EQ(f.WString(), c.path) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

// The member form trims its own name and normalises the suffix, while the static forms compare
// both texts as given. Both ignore case, and in both a suffix as long as the text itself is not an
// ending.
TEST(FileNameTest, EndsWith)
{
    FileName padded = raw(L" a.txt ");
    EXPECT_TRUE(padded.endsWith("txt"));
    EXPECT_EQ(padded.WString(), L"a.txt") << "the member form trims the path itself";

    FileName f(L"C:/Dir/Name.TXT");
    EXPECT_TRUE(f.endsWith(L".txt"));
    // The match needs no dot or slash in front of it: the last eight units are compared, ignoring
    // case.
    EXPECT_TRUE(f.endsWith(std::string("name.txt")));
    EXPECT_FALSE(f.endsWith(L"c:/dir/name.txt")) << "equal to the suffix";
    EXPECT_FALSE(f.endsWith(L""));
    EXPECT_FALSE(f.endsWith(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(f.endsWith(static_cast<const wchar_t*>(nullptr)));
    EXPECT_TRUE(FileName(L"C:/dir/").endsWith(L"\\")) << "the suffix is normalised";
    EXPECT_FALSE(FileName().endsWith(L"x"));

    EXPECT_TRUE(FileName::endsWith(std::wstring(L"A.TXT"), std::wstring(L".txt")));
    EXPECT_FALSE(FileName::endsWith(std::wstring(L"a\\b"), std::wstring(L"/b"))) << "not normalised";
    EXPECT_FALSE(FileName::endsWith(std::wstring(L"a.txt "), std::string(".txt"))) << "not trimmed";
    // The narrow suffix is read as UTF-8: the bytes C3 B6 are the single unit U+00F6, so wide and
    // narrow text can be compared.
    EXPECT_TRUE(FileName::endsWith(std::wstring(L"sch\u00f6n"), std::string("\xC3\xB6n")));
    EXPECT_TRUE(FileName::endsWith(std::string("x\xC3\xB6n"), std::string("\xC3\xB6n")));
    EXPECT_FALSE(FileName::endsWith(std::string("txt"), std::string("txt")));
}

// A text operand is normalised before the comparison, the name never is. Two FileName objects, and
// both sides of icmp, compare as they stand, so a name assigned with backslashes may differ from
// an equal path in canonical form.
TEST(FileNameTest, Comparison)
{
    const FileName f("C:\\A\\B.TXT");
    EXPECT_TRUE(f == L"c:/a/b.txt");
    EXPECT_TRUE(f == std::wstring(L"C:\\a\\b.txt")) << "the text is normalised";
    EXPECT_TRUE(f == "c:/a/b.txt");
    EXPECT_TRUE(f == std::string("c:/a//b.txt")) << "the text is normalised";
    EXPECT_FALSE(f == static_cast<const char*>(nullptr));
    EXPECT_TRUE(f != static_cast<const char*>(nullptr));
    EXPECT_FALSE(f == static_cast<const wchar_t*>(nullptr));
    // A null wide text compares like an empty one: it equals the empty name and differs from `f`
    // above.
    EXPECT_TRUE(FileName() == static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(f == FileName(L"c:/A/b.TxT"));
    EXPECT_TRUE(f != FileName(L"c:/A/b.TxT2"));
    EXPECT_FALSE(raw(L"a\\b") == FileName(L"a/b")) << "two names compare as they stand";
    EXPECT_FALSE(raw(L"a\\b") == L"a\\b") << "the name itself is not normalised";
    EXPECT_FALSE(FileName(L"\u00c4") == L"\u00e4") << "units above Z fold only by the locale";

    FileName g(L"abc");
    // Only the sign of icmp counts. A text that is the beginning of the other sorts first: "abc"
    // is greater than "ab" and less than "ABCD".
    EXPECT_EQ(g.icmp("ABC"), 0);
    EXPECT_LT(g.icmp(L"abd"), 0);
    EXPECT_GT(g.icmp(L"ab"), 0);
    std::string narrow = "AB";
    EXPECT_GT(g.icmp(narrow), 0);
    std::wstring wideText = L"ABCD";
    EXPECT_LT(g.icmp(wideText), 0);
    EXPECT_GT(g.icmp(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(raw(L"a\\b").icmp(L"A\\B"), 0) << "neither side normalised";
}

// The bytes C3 A4 tell the encodings apart: read as UTF-8 they are the one unit U+00E4, read as
// CP1252 the two units U+00C3 and U+00A4. The overloads differ in which reading they use, so
// changing an argument from std::string to const char* can change the resulting name.
TEST(FileNameTest, TextForms)
{
    // Asserted, because the ANSI expectations below hold only under this code page; under UTF-8
    // both readings would give the same text.
    ASSERT_TRUE(TarnConvert::SetCodePage("CP1252"));
    const std::string bytes = "\xC3\xA4";
    EXPECT_EQ(FileName(bytes).WString(), L"\u00c3\u00a4") << "std::string constructor reads ANSI";
    FileName f;
    EXPECT_EQ(f.Set(bytes).WString(), L"\u00e4") << "std::string Set reads UTF-8";
    EXPECT_EQ(f.Set(bytes.c_str()).WString(), L"\u00c3\u00a4") << "const char* Set reads ANSI";
    f = bytes;
    EXPECT_EQ(f.WString(), L"\u00c3\u00a4") << "std::string assignment reads ANSI";
    // One object hands out two encodings: U+00E9 is the byte E9 from c_str, but C3 A9 from
    // getExtC.
    f = L"x\u00e9.\u00e9t\u00e9";
    EXPECT_STREQ(f.c_str(), "x\xE9.\xE9t\xE9") << "c_str is ANSI";
    EXPECT_EQ(f.String(), "x\xE9.\xE9t\xE9");
    EXPECT_STREQ(f.getExtC(), "\xC3\xA9t\xC3\xA9") << "getExtC is UTF-8";
    f = L"a";
    f += std::string("\xC3\xA4");
    EXPECT_EQ(f.WString(), L"a\u00e4") << "std::string += reads UTF-8";
    // A lone E4 byte is a letter in CP1252 but incomplete in UTF-8, so the expected U+00E4 can
    // only come from the ANSI reading.
    f += "\xE4";
    EXPECT_EQ(f.WString(), L"a\u00e4\u00e4") << "const char* += reads ANSI";
    FileName r(L"a\u00e4b");
    // The expected literal is split because a hex escape takes all hex digits that follow it;
    // "\xF6b" would be read as one escape.
    EXPECT_STREQ(r.Replace(std::string("\xE4"), std::string("\xF6")), "a\xF6"
                                                                      "b")
        << "narrow Replace is ANSI";
    // The code page belongs to no FileName object, so without this call CP1252 would stay in force
    // for code that runs later.
    ASSERT_TRUE(TarnConvert::SetCodePage("UTF-8"));

    EXPECT_EQ(f.Set(std::string("a\0b", 3)).WString(), L"a") << "Set stops at the first NUL";
    EXPECT_EQ(FileName(static_cast<const char*>(nullptr)).WString(), L"");
    EXPECT_EQ(FileName(static_cast<const wchar_t*>(nullptr)).WString(), L"");
    // The two halves of U+1F600: 0x10000 + 0x3D * 0x400 + 0x200.
    const std::wstring pair{wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_EQ(FileName(pair).length(), 2) << "a surrogate pair is two units";
    EXPECT_EQ(FileName(pair).WString(), pair);
#ifndef _WIN32
    // Only a 32-bit wchar_t holds a value above 0xFFFF.
    EXPECT_EQ(FileName(std::wstring(1, wchar_t(0x1F600))).length(), 2) << "a value above 0xFFFF is its pair";
    // The single 32-bit value has to be stored as the same two units, so both spellings of the
    // character give equal names.
    EXPECT_EQ(FileName(std::wstring(1, wchar_t(0x1F600))).WString(), pair);
#endif
}

// Copy construction brings the text into canonical form, assignment takes it over unchanged.
// Passing or returning a FileName by copy can therefore change a name that holds backslashes.
TEST(FileNameTest, CopyNormalisesAssignmentDoesNot)
{
    FileName source = raw(L"C:\\x");
    // The result is not used; the call makes sure that the object copied below has already been
    // queried.
    source.getExtW();
    EXPECT_EQ(source.WString(), L"C:\\x") << "operator= keeps the backslash";
    EXPECT_EQ(FileName().Set(L"C:\\x").WString(), L"C:/x");

    const FileName copy(source);
    EXPECT_EQ(copy.WString(), L"C:/x");

    FileName assigned;
    // Declared first and assigned in a second statement on purpose: `FileName assigned = source;`
    // would run the copy constructor instead.
    assigned = source;
    EXPECT_EQ(assigned.WString(), L"C:\\x");

    FileName buffers = raw(L"n.ext");
    EXPECT_STREQ(buffers.getExtW(), L"ext");
    buffers.clear();
    EXPECT_EQ(buffers.length(), 0);
    // After clear the text has to be an empty string and not a null pointer, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(buffers.w_str(), L"");
}
