// The undo file: its exact shape, xmllint's view of it, round trips, limits,
// unknown kinds, and files that cannot be read or written.
#include "UndoTestItems.h"

#include "support/TestSupport.h"

#include <tarntools/core/TarnConvert.h>
#include <tarntools/undo/UndoItem.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#  include <sys/stat.h>
#endif

using namespace undotest;
using tarntools::UndoItemComposite;
using testsupport::TempDir;
using Act = UndoContainer::act_t;

namespace {

// Drives storeUndoItems and loadUndoItems with real files and checks the bytes written, the
// callbacks raised and the steps that come back. A typical test builds steps from RecordingItem,
// EchoItem and groups, stores them, loads the file into a second container and compares the two
// through undoLog or describe, which undo a copy. The logs behind log() and acts() are shared by
// all tests, so SetUp clears them, and loops that check callbacks clear acts() again for each
// case. SetUp registers the Recording kind; tests that load Echo steps register that kind
// themselves first. Paths are kept as UTF-8 strings and pass through wide() on their way to the
// container.
std::wstring wide(const std::string& utf8)
{
    std::wstring w;
    tarnsdll::TarnConvert::UTF8_to_UTF16(utf8, w);
    return w;
}

void expectXmllintAccepts(const std::string& path)
{
    const auto r = testsupport::run("xmllint --noout " + testsupport::quote(path));
    EXPECT_EQ(r.exitCode, 0) << "xmllint on " << path << ": " << r.err;
}

// The cast is unchecked and relies on Create() making an UndoItemComposite. Callers need the
// concrete type for addUndoItem and setMessage.
std::shared_ptr<UndoItemComposite> group(const std::wstring& message)
{
    auto g = std::static_pointer_cast<UndoItemComposite>(UndoItemComposite::Create());
    g->setMessage(message);
    return g;
}

class UndoFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before any load: the loader skips elements whose kind the factory does not
        // know, so steps would silently be missing.
        registerKinds();
        log().clear();
        acts().clear();
    }

    std::string file(const std::string& name = "undo.xml") const { return dir / name; }

    // GoogleTest builds a new fixture for each test, so every test has its own folder and the same
    // file names can be used again.
    TempDir dir;
};

} // namespace

TEST_F(UndoFileTest, StoredFileHasTheExactShape)
{
    UndoContainer c;
    auto g = group(L"Move");
    // The attributes come out sorted by key, whatever the order here. The item's own "name" gives
    // way to the kind, so "ignored" must not appear in the file.
    g->addUndoItem(RecordingItem::make(L"A", {{"b", L"2"}, {"a", L"1"}, {"name", L"ignored"}}));
    // Null steps and groups without children leave no trace in the file, inside a group as well as
    // at the top level.
    g->addUndoItem(group(L"empty, not stored"));
    g->addUndoItem(RecordingItem::make(L"B"));
    c.addUndoItem(g);
    c.addUndoItem(nullptr);
    c.addUndoItem(group(L"empty"));
    // The value holds a double quote, so it is written between single quotes. The line break has
    // to become a character reference, because an XML reader turns a raw one in an attribute into
    // a blank. "Z" sorts before "label" since capitals come first in byte order.
    c.addUndoItem(RecordingItem::make(L"C", {{"value", L"\u00e9\u20ac <&>\"'\n"}, {"Z", L""}}));
    // Only direct children decide whether a group is empty: outer has one, so it is stored, while
    // inner has none and is dropped. That leaves outer as an element without content.
    auto outer = group(L"outer");
    outer->addUndoItem(group(L"inner"));
    c.addUndoItem(outer);

    // Installed after the steps are added, so that acts() holds nothing but the store's own call.
    c.installCallback(recordAct);
    ASSERT_TRUE(c.storeUndoItems(wide(file())));
    EXPECT_EQ(acts(), std::vector<Act>{UndoContainer::ACT_STORE});

    const std::string expected = "<UndoList>\r\n"
                                 "    <Undo message=\"Move\" name=\"UndoGroup\">\r\n"
                                 "        <Undo a=\"1\" b=\"2\" label=\"A\" name=\"Recording\" />\r\n"
                                 "        <Undo label=\"B\" name=\"Recording\" />\r\n"
                                 "    </Undo>\r\n"
                                 "    <Undo Z=\"\" label=\"C\" name=\"Recording\" "
                                 "value='\xC3\xA9\xE2\x82\xAC &lt;&amp;&gt;&quot;&apos;&#x0A;' />\r\n"
                                 "    <Undo message=\"outer\" name=\"UndoGroup\" />\r\n"
                                 "</UndoList>\r\n";
    EXPECT_EQ(testsupport::readFile(file()), expected);
    expectXmllintAccepts(file());
}

TEST_F(UndoFileTest, EmptyContainerStoresAnEmptyList)
{
    UndoContainer c;
    // The transaction is still open when the store runs, so its step is not yet among the
    // container's steps and the list is written empty.
    c.openTransaction(L"open, not stored");
    c.addUndoItem(RecordingItem::make(L"in the open group"));
    ASSERT_TRUE(c.storeUndoItems(wide(file())));
    EXPECT_EQ(testsupport::readFile(file()), "<UndoList />\r\n");
    expectXmllintAccepts(file());
}

TEST_F(UndoFileTest, RoundTripKeepsStepsOrderMessagesAndText)
{
    // The last text looks like a character reference. Unless its ampersands are escaped, "&#x41;"
    // would come back as "A". The others try quotes, tabs, CR LF and blanks at both ends.
    const std::wstring texts[] = {
        L"plain",           L"\u00e9t\u00e9 \u20ac", L"<tag attr=\"v\"> & 'q'", L"tab\there\r\nnext",
        L"  spaces kept  ", L"&#x41; &amp;"};
    UndoContainer c;
    c.setMaxUndo(-1);
    for (const std::wstring& t : texts)
        c.addUndoItem(RecordingItem::make(L"plain-" + t, {{"text", t}}));
    c.openTransaction(L"outer \u20ac");
    c.addUndoItem(RecordingItem::make(L"g1"));
    auto inner = group(L"inner");
    inner->addUndoItem(RecordingItem::make(L"g2a"));
    inner->addUndoItem(RecordingItem::make(L"g2b"));
    c.addUndoItem(inner);
    c.addUndoItem(RecordingItem::make(L"g3"));
    c.closeTransaction();
    c.addUndoItem(RecordingItem::make(L"last"));

    // The name has characters outside ASCII, so the path itself must survive the conversion in
    // wide() and the opening of the file, for both store and load.
    const std::string path = file("r\u00e9sum\u00e9 \u20ac.xml");
    ASSERT_TRUE(c.storeUndoItems(wide(path)));
    expectXmllintAccepts(path);

    UndoContainer back;
    back.setMaxUndo(-1);
    // This step, the lock and the open transaction are all state that the load has to clear before
    // it adds the file's steps.
    back.addUndoItem(RecordingItem::make(L"replaced by the load"));
    back.lockUndo();
    back.openTransaction(L"dropped");
    back.installCallback(recordAct);
    ASSERT_TRUE(back.loadUndoItems(wide(path)));
    EXPECT_FALSE(back.hasOpenTransaction());
    EXPECT_EQ(acts().front(), UndoContainer::ACT_RESET);
    EXPECT_EQ(acts().back(), UndoContainer::ACT_LOAD);
    // One ACT_ADD for each of the six texts, two more for the group and "last", then ACT_RESET and
    // ACT_LOAD around them: 6 + 2 + 2 = 10. The group's members raise no call of their own.
    EXPECT_EQ(acts().size(), std::size(texts) + 2 + 2);

    EXPECT_EQ(undoLog(back), undoLog(c));
    // The group comes back as a group with its message.
    back.undo();
    // The undo above took off "last", so the group is now on top.
    ASSERT_NE(back.getUndoItem(), nullptr);
    EXPECT_EQ(back.getUndoItem()->getId(), L"UndoGroup");
    EXPECT_EQ(back.getUndoItem()->getMessage(), L"outer \u20ac");
    back.undo();
    // And every text exactly, the file's "name" among the attributes.
    for (auto t = std::rbegin(texts); t != std::rend(texts); ++t) {
        // Undo goes from newest to oldest, so the texts are walked backwards to match.
        auto* item = dynamic_cast<RecordingItem*>(back.getUndoItem().get());
        ASSERT_NE(item, nullptr);
        // setUndoAttributes receives the element's whole attribute map, which is why "name" is
        // here although the stored item never had it.
        EXPECT_EQ(item->attributes(),
                  (UndoAttributes{{"label", L"plain-" + *t}, {"name", L"Recording"}, {"text", *t}}));
        back.undo();
    }
    EXPECT_FALSE(back.canUndo());

    // Storing what was loaded gives the same file again.
    UndoContainer again;
    again.setMaxUndo(-1);
    ASSERT_TRUE(again.loadUndoItems(wide(path)));
    const std::string second = file("second.xml");
    ASSERT_TRUE(again.storeUndoItems(wide(second)));
    // The loaded items now carry "name" as an attribute of their own. Equal bytes show that it is
    // still written just once.
    EXPECT_EQ(testsupport::readFile(second), testsupport::readFile(path));
    expectXmllintAccepts(second);
}

TEST_F(UndoFileTest, LoadKeepsTheNewestStepsUnderTheLimit)
{
    UndoContainer c;
    c.setMaxUndo(-1);
    for (int i = 1; i <= 30; ++i)
        c.addUndoItem(RecordingItem::make(std::to_wstring(i)));
    ASSERT_TRUE(c.storeUndoItems(wide(file())));
    expectXmllintAccepts(file());

    UndoContainer back; // the default limit of 20
    back.installCallback(recordAct);
    ASSERT_TRUE(back.loadUndoItems(wide(file())));
    // All 30 steps are reported as added although only 20 stay; dropping the oldest ones raises no
    // extra call.
    std::vector<Act> expected{UndoContainer::ACT_RESET};
    expected.insert(expected.end(), 30, UndoContainer::ACT_ADD);
    expected.push_back(UndoContainer::ACT_LOAD);
    EXPECT_EQ(acts(), expected);

    std::vector<std::wstring> newest;
    // With 30 steps and a limit of 20, steps 1 to 10 fall out and 11 to 30 remain. Each remaining
    // step logs an undo and an after entry.
    for (int i = 30; i >= 11; --i) {
        newest.push_back(L"undo:" + std::to_wstring(i));
        newest.push_back(L"after:" + std::to_wstring(i));
    }
    EXPECT_EQ(undoLog(back), newest);
}

TEST_F(UndoFileTest, UnknownKindsAreSkipped)
{
    // Kinds are matched with case, so "recording" is as unknown as "NotRegistered". An element
    // without a name, a comment and text between elements are passed over too, and none of them
    // makes the load fail.
    testsupport::writeFile(file(), "<UndoList>\r\n"
                                   "  <Undo name=\"Recording\" label=\"1\" />\n"
                                   "  <Undo name=\"NotRegistered\" label=\"x\" />\n"
                                   "  <Undo label=\"no name\" />\n"
                                   "  <!-- a comment -->\n"
                                   "  <Undo name=\"recording\" label=\"wrong case\" />\n"
                                   "  <Undo name=\"UndoGroup\" message=\"g\">\n"
                                   "    <Undo name=\"NotRegistered\" />\n"
                                   "    <Undo name=\"Recording\" label=\"2\" />\n"
                                   "    text between\n"
                                   "    <Undo name=\"Recording\" label=\"3\" />\n"
                                   "  </Undo>\n"
                                   "  <Undo name=\"UndoGroup\"><Undo name=\"NotRegistered\" /></Undo>\n"
                                   "</UndoList>\n");
    UndoContainer c;
    c.installCallback(recordAct);
    ASSERT_TRUE(c.loadUndoItems(wide(file())));
    // Three adds: step 1, the group "g" and the last group. What lies inside a group is not
    // reported, and neither are skipped elements.
    EXPECT_EQ(acts(), (std::vector<Act>{UndoContainer::ACT_RESET, UndoContainer::ACT_ADD, UndoContainer::ACT_ADD,
                                        UndoContainer::ACT_ADD, UndoContainer::ACT_LOAD}));
    // The last step is the group whose only member was unknown: kept, empty.
    ASSERT_NE(c.getUndoItem(), nullptr);
    EXPECT_EQ(c.getUndoItem()->getId(), L"UndoGroup");
    EXPECT_EQ(c.getUndoItem()->getMessage(), L"");
    // The emptied last group logs nothing. Group "g" undoes 3 before 2 and only then runs the
    // after calls, while the single step 1 does both in turn.
    EXPECT_EQ(undoLog(c),
              (std::vector<std::wstring>{L"undo:3", L"undo:2", L"after:3", L"after:2", L"undo:1", L"after:1"}));
}

TEST_F(UndoFileTest, FilesThatAreNotUndoFilesLoadNothingAndReportFalse)
{
#ifndef _WIN32
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A loader
    // that simply opened the path would hang instead of returning false.
    const std::string fifo = file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
    struct Case {
        const char* what;
        std::string path;
        const char* content; // null: leave the path as it is
    };
    const Case cases[] = {
        {"missing", file("missing.xml"), nullptr},
        {"empty", file("empty.xml"), ""},
        {"malformed", file("bad.xml"), "<UndoList><Undo name=\"Recording\" label=\"1\" />"},
        {"not XML", file("text.xml"), "hello\n"},
        {"another root", file("other.xml"), "<Other><Undo name=\"Recording\" label=\"1\" /></Other>"},
        // In UTF-8 mode TinyXML steps over the whole of a character cut by the end.
        {"cut inside a UTF-8 character", file("cut.xml"),
         "\xEF\xBB\xBF<UndoList><Undo name=\"Recording\" label=\"\xE2\x82"},
        {"text cut inside a UTF-8 character", file("cuttext.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UndoList>\xF0"},
        {"a folder", dir.str(), nullptr},
#ifdef _WIN32
        {"a device", "NUL", nullptr},
#else
        {"a FIFO", fifo, nullptr},
        {"a device", "/dev/zero", nullptr},
#endif
    };
    // Each container starts with a step and a lock, so the checks can tell a load that reset the
    // container from one that left it as it was.
    for (const Case& k : cases) {
        if (k.content != nullptr)
            testsupport::writeFile(k.path, k.content);
        UndoContainer c;
        c.addUndoItem(RecordingItem::make(L"before"));
        c.lockUndo();
        acts().clear();
        c.installCallback(recordAct);
        EXPECT_FALSE(c.loadUndoItems(wide(k.path))) << k.what;
        EXPECT_FALSE(c.canUndo()) << k.what;
        // A failed load raises the same pair of calls as one that finds no steps; only the return
        // value tells them apart.
        EXPECT_EQ(acts(), (std::vector<Act>{UndoContainer::ACT_RESET, UndoContainer::ACT_LOAD})) << k.what;
        // canUndo() was false above, which a lock alone might also explain. Adding a step and
        // being able to undo it shows that the lock is gone as well.
        c.addUndoItem(RecordingItem::make(L"unlocked"));
        EXPECT_TRUE(c.canUndo()) << k.what;
    }
}

namespace {

// Gives an empty string when n is zero or less.
std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

TEST_F(UndoFileTest, FilesNestedTooDeeplyAreRefusedNotACrash)
{
    // TinyXML's parser recurses once per level; 100,000 levels exhaust its stack.
    constexpr int kDeep = 100000;
    // The declared encoding puts TinyXML into its UTF-8 mode, on which the case with quotes inside
    // characters depends.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // In the cases with end tags in values, comments and CDATA, each repeat opens one element and
    // shows one false "</Undo>". A depth count that took those for real tags would never get past
    // a few levels, while the parser goes 100,000 deep. The last case counts UndoList too: 1 +
    // 1,000 groups = 1,001 levels, one over the limit.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"plain nesting",
         "<UndoList>" + repeat("<Undo name=\"UndoGroup\">", kDeep) + repeat("</Undo>", kDeep) + "</UndoList>"},
        {"end tags in values", "<UndoList>" + repeat("<Undo v=\"</Undo>\" name=\"UndoGroup\">", kDeep)},
        {"end tags in comments", "<UndoList>" + repeat("<Undo name=\"UndoGroup\"><!-- </Undo> -->", kDeep)},
        {"end tags in CDATA", "<UndoList>" + repeat("<Undo name=\"UndoGroup\"><![CDATA[</Undo>]]>", kDeep)},
        // In UTF-8 mode TinyXML takes the quote and the slash after the lead byte E2
        // into one character: the value goes on, and no element ends there.
        {"quotes inside UTF-8 characters",
         decl + "<UndoList>" + repeat("<Undo v=\"\xE2\"/>\" name=\"UndoGroup\">", kDeep)},
        // Well-formed, and not deep enough to crash, but over the limit.
        {"1,001 levels",
         "<UndoList>" + repeat("<Undo name=\"UndoGroup\">", 1000) + repeat("</Undo>", 1000) + "</UndoList>"},
    };
    for (const auto& k : cases) {
        testsupport::writeFile(file(), k.content);
        UndoContainer c;
        EXPECT_FALSE(c.loadUndoItems(wide(file()))) << k.what;
        // A refused file leaves the container without steps, not with the part read before the
        // limit was reached.
        EXPECT_FALSE(c.canUndo()) << k.what;
    }
}

TEST_F(UndoFileTest, DeepButReasonableNestingAndManyStepsLoad)
{
    // With UndoList above and the step inside, the deepest element lies at level 502, well under
    // the limit of 1,000.
    constexpr int kLevels = 500;
    std::string content = "<UndoList>" + repeat("<Undo name=\"UndoGroup\" message=\"</Undo>\">", kLevels) +
                          "<Undo name=\"Recording\" label=\"deep\" />" + repeat("</Undo>", kLevels);
    // The comment and the CDATA section each hold a false start tag and the note a false end tag.
    // Taken as real they would add one level per repeat, 3,000 in all, and the file would wrongly
    // be refused.
    content += repeat("<Undo name=\"Recording\" label=\"x\" note=\"</Undo>\" /><!-- <Undo> --><![CDATA[<Undo>]]>",
                      3000);
    content += "<Undo name=\"Recording\" label=\"last\" /></UndoList>";
    testsupport::writeFile(file(), content);
    UndoContainer c;
    c.setMaxUndo(-1);
    ASSERT_TRUE(c.loadUndoItems(wide(file())));
    const std::vector<std::wstring> undone = undoLog(c);
    // The nested groups are one step with a single recording item inside. With the 3,000 repeats
    // and "last" that makes 3,002 items, each logging two entries; the 500 groups log nothing.
    ASSERT_EQ(undone.size(), 2u * 3002);
    EXPECT_EQ(undone.front(), L"undo:last");
    // The oldest step is undone last and leaves "undo:deep" and "after:deep" at the end, so the
    // second entry from the back is the undo.
    EXPECT_EQ(undone[undone.size() - 2], L"undo:deep");
}

TEST_F(UndoFileTest, WellFormedFilesWithoutStepsLoadTrue)
{
    // The return value tells whether the file could be read as an undo list, not whether it gave
    // any steps. A file whose only step is of an unknown kind is therefore still a success.
    for (const char* content : {"<UndoList />", "<UndoList></UndoList>\r\n",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UndoList>\n</UndoList>\n",
                                "<UndoList><Undo name=\"Unknown\" /></UndoList>"}) {
        testsupport::writeFile(file(), content);
        UndoContainer c;
        EXPECT_TRUE(c.loadUndoItems(wide(file()))) << content;
        EXPECT_FALSE(c.canUndo()) << content;
    }
}

// The paths fail at different moments. A missing folder and a folder in place of a file fail when
// the file is opened, but /dev/full opens normally and refuses the data, which buffered output may
// notice only when it is flushed or closed.
TEST_F(UndoFileTest, StoreReportsFilesThatCannotBeWritten)
{
    // Windows has no device that refuses every write as /dev/full does.
    const std::string cases[] = {file("no/such/folder/undo.xml"), dir.str(),
#ifndef _WIN32
                                 "/dev/full"
#endif
    };
    for (const std::string& path : cases) {
        UndoContainer c;
        c.addUndoItem(RecordingItem::make(L"x"));
        acts().clear();
        c.installCallback(recordAct);
        EXPECT_FALSE(c.storeUndoItems(wide(path))) << path;
        // ACT_STORE is raised whether or not the store works, so a callback cannot take it as a
        // sign of success.
        EXPECT_EQ(acts(), std::vector<Act>{UndoContainer::ACT_STORE}) << path;
        EXPECT_TRUE(c.canUndo()) << path;
    }
}

TEST_F(UndoFileTest, StoreTruncatesAnOldFile)
{
    // The old content is far longer than the 14 bytes of the new file, so any part of it left
    // behind would show after the list.
    testsupport::writeFile(file(), std::string(10000, 'x'));
    UndoContainer c;
    ASSERT_TRUE(c.storeUndoItems(wide(file())));
    EXPECT_EQ(testsupport::readFile(file()), "<UndoList />\r\n");
}

namespace {

UndoItemPtr echo(UndoAttributes attrs)
{
    return std::make_shared<EchoItem>(std::move(attrs));
}

} // namespace

// Keys the file cannot give back, values that do not survive it, too many
// attributes: the store refuses, and the file stored before stays as it was.
TEST_F(UndoFileTest, StoreRefusesWhatTheFileCannotGiveBackAndKeepsTheOldFile)
{
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(EchoItem::kId, [] { return echo({}); });
    UndoAttributes tooMany;
    for (int i = 0; i < 256; ++i)
        tooMany["k" + std::to_string(i)] = L"v"; // with "name": 257
    // A colon is refused only at the start of a key; the next test stores "x-1.y:z". The value
    // with a NUL needs its explicit length of 3, since a wstring made from the bare literal would
    // end before the NUL and be storable.
    const struct {
        const char* what;
        UndoAttributes attrs;
    } cases[] = {
        {"empty key", {{"", L"x"}}},
        {"blank in key", {{"a b", L"x"}}},
        {"leading digit", {{"1x", L"x"}}},
        {"leading dash", {{"-x", L"x"}}},
        {"leading dot", {{".x", L"x"}}},
        {"leading colon", {{":T", L"x"}}},
        {"equals sign", {{"a=b", L"x"}}},
        {"quote", {{"a\"b", L"x"}}},
        {"angle bracket", {{"a<b", L"x"}}},
        {"non-ASCII key", {{"\xC3\xA9t\xC3\xA9", L"x"}}},
        {"NUL in value", {{"v", std::wstring(L"a\0b", 3)}}},
        {"257 attributes", tooMany},
    };
    const std::string path = file();
    for (const auto& k : cases) {
        // Writes a valid file first, so that there is something to lose when the second store is
        // refused.
        UndoContainer good;
        good.addUndoItem(echo({{"keep", L"1"}}));
        ASSERT_TRUE(good.storeUndoItems(wide(path)));
        const std::string before = testsupport::readFile(path);

        UndoContainer c;
        c.addUndoItem(echo({{"fine", L"ok"}}));
        // The bad item sits inside a group and behind a step that could be stored. The check
        // therefore has to reach into groups and be finished before the old file is touched.
        auto g = group(L"g");
        g->addUndoItem(echo(k.attrs));
        c.addUndoItem(g);
        acts().clear();
        c.installCallback(recordAct);
        EXPECT_FALSE(c.storeUndoItems(wide(path))) << k.what;
        EXPECT_EQ(acts(), std::vector<Act>{UndoContainer::ACT_STORE}) << k.what;
        EXPECT_EQ(testsupport::readFile(path), before) << k.what;
    }
}

TEST_F(UndoFileTest, KeysThatAreXmlNamesAndAnyOtherValuesComeBack)
{
    // The creator returns an item without attributes; the loader fills it from the file through
    // setUndoAttributes.
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(EchoItem::kId, [] { return echo({}); });
    UndoAttributes most;
    for (int i = 0; i < 255; ++i)
        most["k" + std::to_string(i)] = std::to_wstring(i); // with "name": 256
    UndoContainer c;
    c.addUndoItem(echo({{"_x", L"a\tb\r\nc\n"}, {"x-1.y:z", L"<&>\"'"}, {"A9", L"\u00e9\u20ac \u00df"}}));
    c.addUndoItem(echo(most));
    c.addUndoItem(echo({{"v", L"  two  blanks  "}, {"e", L""}}));
    ASSERT_TRUE(c.storeUndoItems(wide(file())));
    expectXmllintAccepts(file());
    UndoContainer back;
    ASSERT_TRUE(back.loadUndoItems(wide(file())));
    // The loaded items have an extra "name" attribute that the originals lack. EchoItem leaves it
    // out of its log entry, so the two lists can still be equal.
    EXPECT_EQ(describe(back), describe(c));
    // Three steps with two entries each, the kind and the logged attributes. The count keeps two
    // empty lists from passing as equal.
    EXPECT_EQ(describe(back).size(), 6u);
}

// The loader reads 1,000 levels of elements, UndoList's included: a step and
// 998 groups inside it store and load; one level more is refused by the store.
TEST_F(UndoFileTest, StoreRefusesGroupsNestedDeeperThanTheLoaderReads)
{
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(EchoItem::kId, [] { return echo({}); });
    // Wraps one step in the given number of groups, from the inside out. In the file this makes
    // groups + 2 levels: nested(998) gives 1,000 and nested(999) gives 1,001.
    const auto nested = [](int groups) {
        UndoItemPtr inner = echo({{"deep", L"1"}});
        for (int i = 0; i < groups; ++i) {
            auto g = group(L"level");
            g->addUndoItem(inner);
            inner = g;
        }
        return inner;
    };
    UndoContainer fits;
    fits.addUndoItem(nested(998));
    ASSERT_TRUE(fits.storeUndoItems(wide(file())));
    UndoContainer back;
    ASSERT_TRUE(back.loadUndoItems(wide(file())));
    // describe names only the top-level group, and groups log nothing when undone. The second
    // entry therefore comes from the innermost step and shows that it survived all 998 levels.
    EXPECT_EQ(describe(back), (std::vector<std::wstring>{L"UndoGroup(level)", L"Echo{deep=1;}"}));

    const std::string before = testsupport::readFile(file());
    UndoContainer tooDeep;
    tooDeep.addUndoItem(nested(999));
    EXPECT_FALSE(tooDeep.storeUndoItems(wide(file())));
    EXPECT_EQ(testsupport::readFile(file()), before);
}

TEST_F(UndoFileTest, AnElementWithMoreThan256AttributesIsMalformed)
{
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(EchoItem::kId, [] { return echo({}); });
    // The second element gets exactly n attributes: "name" and k1 to k(n-1). The step before it
    // has two and an equals sign inside a value. A count carried on from one element to the next
    // would reach 258 for n = 256 and refuse a good file.
    const auto withAttributes = [](int n) {
        std::string step = "<Undo name=\"Echo\"";
        for (int i = 1; i < n; ++i)
            step += " k" + std::to_string(i) + "='" + std::to_string(i) + "'";
        return "<UndoList><Undo name=\"Echo\" a=\"=\" />" + step + " /></UndoList>";
    };
    testsupport::writeFile(file(), withAttributes(256));
    UndoContainer c;
    EXPECT_TRUE(c.loadUndoItems(wide(file())));
    EXPECT_EQ(describe(c).size(), 4u);
    testsupport::writeFile(file(), withAttributes(257));
    // The container still holds the two steps of the first load, so the check below also shows
    // that a failed load removes them.
    EXPECT_FALSE(c.loadUndoItems(wide(file())));
    EXPECT_FALSE(c.canUndo());
}

// Random steps with keys and values of every sort: whenever the store says
// true, loading gives back the same steps, kinds, attributes and values, and
// it says false exactly where a key or value could not come back.
TEST_F(UndoFileTest, WheneverStoreSucceedsLoadGivesBackTheSameSteps)
{
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(EchoItem::kId, [] { return echo({}); });
    // The fixed seed makes each run build the same steps, so a round number in a failure message
    // can be reproduced.
    std::mt19937 random(20261225);
    // The first six keys can be stored, the last six cannot. A key added here that the store
    // refuses must be added to badKeys as well, or the expected result is wrong.
    const std::vector<std::string> keys = {"a",   "b", "label", "_x",  "x-1.y:z", "Z9",
                                           "a b", "",  "1x",    "k=v", "\xC3\xA9", ":T"};
    const std::set<std::string> badKeys = {"a b", "", "1x", "k=v", "\xC3\xA9", ":T"};
    // Surrogates and control characters come back too (the file is then no
    // XML 1.0 for other readers); only a NUL cannot be written.
    const std::vector<wchar_t> units = {L'a',
                                        L' ',
                                        L'<',
                                        L'&',
                                        L'"',
                                        L'\'',
                                        L'\n',
                                        L'\r',
                                        L'\t',
                                        wchar_t(0x01),
                                        wchar_t(0xE9),
                                        wchar_t(0x20AC),
                                        wchar_t(0xD83D),
                                        wchar_t(0xDE00),
                                        L'a',
                                        L'b',
                                        L'c',
                                        L'd',
                                        L'e',
                                        L'f',
                                        L'\0'};
    // The remainder is used directly because the distributions in <random> may give different
    // numbers with another standard library, while mt19937 itself does not.
    const auto pick = [&](std::size_t n) { return random() % n; };
    // Gives 0 to 5 units. NUL is one of 21, so most values can be stored and some cannot.
    const auto value = [&] {
        std::wstring v;
        for (std::size_t n = pick(6); n > 0; --n)
            v += units[pick(units.size())];
        return v;
    };
    const auto storable = [](const std::wstring& v) { return v.find(L'\0') == std::wstring::npos; };
    int stored = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        bool expected = true;
        // A std::function, so that the lambda can call itself. It also clears expected for the
        // round as soon as it builds something the store must refuse. Groups appear only at depths
        // 0 to 2, so at most three lie inside each other.
        std::function<UndoItemPtr(int)> make = [&](int depth) -> UndoItemPtr {
            if (depth < 3 && pick(4) == 0) {
                const std::wstring message = value();
                expected = expected && storable(message);
                auto g = group(message);
                // At least one child, because a group without children is not stored and the
                // loaded steps would then differ from the originals.
                for (std::size_t n = 1 + pick(3); n > 0; --n)
                    g->addUndoItem(make(depth + 1));
                return g;
            }
            UndoAttributes attrs;
            for (std::size_t n = pick(4); n > 0; --n) {
                const std::string& key = keys[pick(keys.size())];
                attrs[key] = value();
            }
            // Checked on the finished map, not at each pick: the same key may be drawn twice, and
            // a NUL in a value that was overwritten must not count.
            for (const auto& [key, v] : attrs)
                expected = expected && badKeys.count(key) == 0 && storable(v);
            return echo(attrs);
        };
        UndoContainer c;
        for (std::size_t n = 1 + pick(4); n > 0; --n)
            c.addUndoItem(make(0));
        const bool ok = c.storeUndoItems(wide(file()));
        EXPECT_EQ(ok, expected) << "round " << round;
        if (!ok) {
            ++refused;
            continue;
        }
        ++stored;
        const std::string first = testsupport::readFile(file());
        UndoContainer back;
        ASSERT_TRUE(back.loadUndoItems(wide(file()))) << "round " << round;
        EXPECT_EQ(describe(back), describe(c)) << "round " << round;
        // describe does not show how groups lie inside each other, since inner groups log nothing.
        // Storing the loaded steps again and comparing bytes covers that.
        ASSERT_TRUE(back.storeUndoItems(wide(file("again.xml"))));
        EXPECT_EQ(testsupport::readFile(file("again.xml")), first) << "round " << round << ": the same nesting";
    }
    // Makes sure that both outcomes really occurred. If a change to the keys or units made nearly
    // every round go one way, the loop above would prove little.
    EXPECT_GT(stored, 40);
    EXPECT_GT(refused, 40);
}
