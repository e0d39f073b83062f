// tarntool undo show: the steps of an undo file as support staff read them.
#include "UndoTestItems.h"

#include "support/TestSupport.h"

#include <tarntools/core/TarnConvert.h>

#include <gtest/gtest.h>

using namespace undotest;
using testsupport::TempDir;

namespace {

// Runs the undo show command on a file and returns its exit code, output and error text. The
// locale is set to UTF-8 for this call, so accented text does not depend on the caller's
// environment. The tests first make the file, by storing a container or by writing XML by hand,
// and then compare the results. Exit code 0 means the steps were shown, 1 that the file could not
// be read and 2 that the path was left out.
testsupport::CommandResult show(const std::string& path)
{
    return testsupport::run("LC_ALL=C.UTF-8 " + std::string(TARNTOOL_PATH) + " undo show " + testsupport::quote(path));
}

} // namespace

TEST(UndoCommandTest, ShowsStepsOldestFirstWithMembersIndented)
{
    TempDir dir;
    UndoContainer c;
    c.addUndoItem(RecordingItem::make(L"first", {{"message", L"Delete point"}, {"x", L"1.5"}}));
    c.openTransaction(L"Move \u00e9\u20ac");
    c.addUndoItem(RecordingItem::make(L"a", {{"note", L"say \"hi\"\n"}}));
    // The inner group is built by hand because opening a second transaction inside an open one
    // does not nest.
    auto inner = tarntools::UndoItemComposite::Create();
    inner->setMessage(L"inner");
    // Create hands back a pointer to the general item type, so the cast is needed to reach
    // addUndoItem.
    static_cast<tarntools::UndoItemComposite&>(*inner).addUndoItem(RecordingItem::make(L"deep"));
    c.addUndoItem(inner);
    c.closeTransaction();
    const std::string file = dir / "undo.xml";
    std::wstring path;
    tarnsdll::TarnConvert::UTF8_to_UTF16(file, path);
    ASSERT_TRUE(c.storeUndoItems(path));

    const auto r = show(file);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only top-level steps count in the last line: five items are listed but the total is 2.
    // Quotes and line breaks inside values are escaped, which keeps every item on one line.
    EXPECT_EQ(r.out, "1  Recording  \"Delete point\"  label=\"first\"  x=\"1.5\"\n"
                     "2  UndoGroup  \"Move \xC3\xA9\xE2\x82\xAC\"\n"
                     "    2.1  Recording  \"\"  label=\"a\"  note=\"say \\\"hi\\\"\\n\"\n"
                     "    2.2  UndoGroup  \"inner\"\n"
                     "        2.2.1  Recording  \"\"  label=\"deep\"\n"
                     "2 steps\n");
    EXPECT_EQ(r.err, "");
}

TEST(UndoCommandTest, ShowsKindsThatNoProgramRegistered)
{
    TempDir dir;
    // The kind shown comes from the name attribute, and the other attributes are listed as they
    // stand. A single step also checks the singular "1 step".
    testsupport::writeFile(dir / "u.xml", "<UndoList><Undo name=\"Unknown\" k=\"v\" /></UndoList>");
    const auto r = show(dir / "u.xml");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1  Unknown  \"\"  k=\"v\"\n1 step\n");
}

TEST(UndoCommandTest, FilesThatCannotBeReadFailWithOneLine)
{
    TempDir dir;
    testsupport::writeFile(dir / "bad.xml", "<UndoList><Undo>");
    testsupport::writeFile(dir / "other.xml", "<Other />");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir / "missing.xml", "tarntool: cannot read " + (dir / "missing.xml") + ": no such file\n"},
        {dir.str(), "tarntool: cannot read " + dir.str() + ": not a regular file\n"},
        {dir / "other.xml",
         "tarntool: cannot read " + (dir / "other.xml") + ": not an undo file (no UndoList element)\n"},
    };
    for (const auto& k : cases) {
        const auto r = show(k.path);
        EXPECT_EQ(r.exitCode, 1) << k.path;
        EXPECT_EQ(r.out, "") << k.path;
        EXPECT_EQ(r.err, k.message);
    }
    const auto bad = show(dir / "bad.xml");
    EXPECT_EQ(bad.exitCode, 1);
    // Only the start of the message is fixed, as rfind with position 0 matches a prefix. The
    // reason after it may vary, but it must fit on one line.
    EXPECT_EQ(bad.err.rfind("tarntool: cannot read " + (dir / "bad.xml") + ": ", 0), 0u) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);

    const auto usage = testsupport::tarntool("undo show");
    EXPECT_EQ(usage.exitCode, 2);
}
