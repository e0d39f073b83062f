// QuickXML's conversions and result pointers, and the documents by UTF-16 path.
#include <tarntools/core/TarnConvert.h>
#include <tarntools/undo/QuickXML.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using tarnsdll::TarnConvert;

namespace {

// Element with the attributes in document order, as "name=value;" pairs.
std::string attributes(const TiXmlElement& e)
{
    std::string out;
    for (const TiXmlAttribute* a = e.FirstAttribute(); a != nullptr; a = a->Next())
        out += std::string(a->Name()) + "=" + a->Value() + ";";
    return out;
}

// The narrow code page is static state shared by every QuickXML call, so both hooks set it to
// UTF-8. A test may then switch to ISO-8859-1 without changing what the next one sees. The element
// is built anew for each test.
class QuickXMLTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TarnConvert::SetCodePage("UTF-8")); }
    void TearDown() override { ASSERT_TRUE(TarnConvert::SetCodePage("UTF-8")); }

    TiXmlElement e{"Undo"};
};

} // namespace

TEST_F(QuickXMLTest, SettersStoreUtf8FromEveryForm)
{
    // Four calls cover each mix of narrow and wide name and value. All must end up as the same
    // UTF-8 bytes: U+00E9 as C3 A9 and U+20AC as E2 82 AC.
    QuickXML::setAttributeUTF8(&e, "nn", "\xC3\xA9"); // narrow code page is UTF-8 here
    QuickXML::setAttributeUTF8(&e, L"ww", L"\u00e9\u20ac");
    QuickXML::setAttributeUTF8(&e, "nw", L"\u00e9");
    QuickXML::setAttributeUTF8(&e, L"w\u00e9", "x");
    EXPECT_EQ(attributes(e), "nn=\xC3\xA9;ww=\xC3\xA9\xE2\x82\xAC;nw=\xC3\xA9;w\xC3\xA9=x;");

    ASSERT_TRUE(TarnConvert::SetCodePage("ISO-8859-1"));
    // A fresh element keeps the attributes stored above out of the comparison below.
    TiXmlElement latin("L");
    QuickXML::setAttributeUTF8(&latin, "v", "\xE9"); // é in Latin-1
    QuickXML::setAttributeUTF8(&latin, L"w", "\xE9");
    EXPECT_EQ(attributes(latin), "v=\xC3\xA9;w=\xC3\xA9;");
    QuickXML q;
    // The narrow getter converts back to the current code page, so the stored pair C3 A9 comes out
    // as the single byte E9 again.
    EXPECT_STREQ(q.getAttribut(&latin, "v"), "\xE9");
}

TEST_F(QuickXMLTest, SettersIgnoreNullAndReplaceInPlace)
{
    QuickXML::setAttributeUTF8(&e, "a", "1");
    QuickXML::setAttributeUTF8(&e, "b", "2");
    // Setting an existing name changes its value and keeps its position: "a" still comes before
    // "b" in the expected string.
    QuickXML::setAttributeUTF8(&e, "a", L"replaced");
    QuickXML::setAttributeUTF8(nullptr, "c", "3");
    // The casts choose between the narrow and wide overloads. A null element, name or value must
    // leave the element as it was, so no "c" turns up at the end.
    QuickXML::setAttributeUTF8(&e, static_cast<const char*>(nullptr), "3");
    QuickXML::setAttributeUTF8(&e, "c", static_cast<const char*>(nullptr));
    QuickXML::setAttributeUTF8(&e, L"c", static_cast<const wchar_t*>(nullptr));
    QuickXML::setAttributeUTF8(&e, static_cast<const wchar_t*>(nullptr), L"3");
    // An empty name would make TinyXML assert.
    QuickXML::setAttributeUTF8(&e, "", "4");
    QuickXML::setAttributeUTF8(&e, L"", L"4");
    QuickXML::setAttributeUTF8(&e, "", L"4");
    QuickXML::setAttributeUTF8(&e, L"", "4");
    EXPECT_EQ(attributes(e), "a=replaced;b=2;");
}

TEST_F(QuickXMLTest, GettersConvertAndNeverReturnNull)
{
    QuickXML::setAttributeUTF8(&e, L"v", L"\u00e9\u20ac");
    TiXmlText text = QuickXML::setXMLTextUTF8(L"caf\u00e9 <x>");
    // InsertEndChild adds a copy of the node, so the local text object can go out of scope without
    // harm to the element.
    e.InsertEndChild(text);
    QuickXML q;

    EXPECT_EQ(std::wstring(q.getAttributW(&e, "v")), L"\u00e9\u20ac");
    EXPECT_STREQ(q.getAttribut(&e, "v"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(std::wstring(q.getTextW(&e)), L"caf\u00e9 <x>");
    EXPECT_STREQ(q.getText(&e), "caf\xC3\xA9 <x>");
    EXPECT_EQ(std::wstring(q.getValueW(&e)), L"Undo");
    EXPECT_STREQ(q.getValue(&e), "Undo");
    // The value of a text node is its text, while the value of an element is its tag name, as the
    // lines above expect.
    EXPECT_STREQ(q.getValue(e.FirstChild()), "caf\xC3\xA9 <x>");

    const TiXmlElement empty("E");
    // EXPECT_STREQ tells a null pointer from empty text.
    EXPECT_STREQ(q.getAttributW(&e, "none"), L"");
    EXPECT_STREQ(q.getAttributW(&e, "V"), L""); // looked up byte for byte
    EXPECT_STREQ(q.getAttributW(nullptr, "v"), L"");
    EXPECT_STREQ(q.getAttributW(&e, nullptr), L"");
    EXPECT_STREQ(q.getAttribut(&e, "none"), "");
    EXPECT_STREQ(q.getAttribut(nullptr, "v"), "");
    EXPECT_STREQ(q.getTextW(&empty), L"");
    EXPECT_STREQ(q.getText(nullptr), "");
    EXPECT_STREQ(q.getValueW(static_cast<const TiXmlElement*>(nullptr)), L"");
    EXPECT_STREQ(q.getValue(static_cast<const TiXmlNode*>(nullptr)), "");
}

TEST_F(QuickXMLTest, NarrowGettersSubstituteWhatTheCodePageLacks)
{
    QuickXML::setAttributeUTF8(&e, L"v", L"a\u20acb");
    ASSERT_TRUE(TarnConvert::SetCodePage("ISO-8859-1"));
    QuickXML q;
    // Latin-1 has no euro sign, so the narrow result holds a question mark in its place. The
    // stored UTF-8 is untouched, which is why the wide getter still returns the sign.
    EXPECT_STREQ(q.getAttribut(&e, "v"), "a?b");
    EXPECT_STREQ(q.getAttributW(&e, "v"), L"a\u20acb");
}

TEST_F(QuickXMLTest, InvalidUtf8IsRepairedNotRejected)
{
    // The literal is split because a \x escape takes in every hex digit that follows, and "b" is
    // one. C3 opens a two-byte sequence that "b" cannot complete, and FF is valid nowhere in
    // UTF-8.
    e.SetAttribute("v", "a\xC3"
                        "b\xFF");
    QuickXML q;
    // Each bad byte turns into one character of its own, and the "b" after the broken sequence is
    // kept.
    EXPECT_STREQ(q.getAttributW(&e, "v"), L"a b ");
}

TEST_F(QuickXMLTest, ResultsLiveInTheirOwnObject)
{
    QuickXML::setAttributeUTF8(&e, "one", L"first value");
    QuickXML::setAttributeUTF8(&e, "two", L"second");
    QuickXML a, b;
    // The pointer refers to a buffer inside the object, so it is good only until the next call on
    // that same object. After the second call on a, only the newer pointer is read.
    const wchar_t* fromA = a.getAttributW(&e, "one");
    // Calls on another object leave a result alone.
    b.getAttribut(&e, "one");
    b.getAttributW(&e, "two");
    b.getValue(&e);
    EXPECT_STREQ(fromA, L"first value");
    // The object's next call gives the next result, in the same buffer.
    const wchar_t* again = a.getAttributW(&e, "two");
    EXPECT_STREQ(again, L"second");
    EXPECT_STREQ(b.getAttribut(&e, "two"), "second");

    // A copy must bring its own buffer: if it shared that of a, the call on the copy would
    // overwrite the text that "again" points to.
    QuickXML copy(a);
    EXPECT_STREQ(copy.getValueW(&e), L"Undo");
    EXPECT_STREQ(again, L"second");
}

TEST_F(QuickXMLTest, TextNodes)
{
    const TiXmlText nullWide = QuickXML::setXMLTextUTF8(static_cast<const wchar_t*>(nullptr));
    const TiXmlText nullNarrow = QuickXML::setXMLTextUTF8(static_cast<const char*>(nullptr));
    EXPECT_STREQ(nullWide.Value(), "");
    EXPECT_STREQ(nullNarrow.Value(), "");
    const TiXmlText t = QuickXML::setXMLTextUTF8("\xC3\xA9");
    EXPECT_STREQ(t.Value(), "\xC3\xA9");
    // The node has to be ordinary text, since TinyXML writes CDATA nodes in a different form.
    EXPECT_FALSE(t.CDATA());
}

TEST_F(QuickXMLTest, DocumentsByWidePath)
{
    testsupport::TempDir dir;
    std::wstring path;
    // The name has letters outside ASCII, so the wide path and the UTF-8 path used by readFile
    // must lead to the same file for the comparison below to hold.
    TarnConvert::UTF8_to_UTF16(dir / "d\xC3\xA9j\xC3\xA0.xml", path);

    TiXmlDocument doc;
    auto* root = new TiXmlElement("Root");
    // LinkEndChild takes ownership of the node, so neither the root nor its child is deleted here.
    doc.LinkEndChild(root);
    QuickXML::setAttributeUTF8(root, "v", L"\u20ac");
    root->LinkEndChild(new TiXmlElement("Child"));
    ASSERT_TRUE(tarntools::SaveFile(doc, path.c_str()));
    // The whole file is compared, which fixes the CRLF line ends, the indentation by four spaces
    // and the UTF-8 bytes of the attribute.
    EXPECT_EQ(testsupport::readFile(dir / "d\xC3\xA9j\xC3\xA0.xml"),
              "<Root v=\"\xE2\x82\xAC\">\r\n    <Child />\r\n</Root>\r\n");

    TiXmlDocument back;
    ASSERT_TRUE(tarntools::LoadFile(back, path.c_str(), TIXML_ENCODING_UNKNOWN));
    // After loading, the document's value is its path in UTF-8, although the path was passed in as
    // wide text.
    EXPECT_EQ(std::string(back.Value()), dir / "d\xC3\xA9j\xC3\xA0.xml");
    QuickXML q;
    EXPECT_STREQ(q.getAttributW(back.RootElement(), "v"), L"\u20ac");
    ASSERT_NE(back.RootElement()->FirstChildElement("Child"), nullptr);

    TiXmlDocument missing;
    std::wstring none;
    TarnConvert::UTF8_to_UTF16(dir / "none.xml", none);
    EXPECT_FALSE(tarntools::LoadFile(missing, none.c_str(), TIXML_ENCODING_UNKNOWN));
    EXPECT_EQ(missing.ErrorId(), 2);
    std::wstring folder;
    TarnConvert::UTF8_to_UTF16(dir.str(), folder);
    // A folder has to fail just as a missing file does, with the same error id, and saving to it
    // fails too.
    EXPECT_FALSE(tarntools::LoadFile(missing, folder.c_str(), TIXML_ENCODING_UNKNOWN));
    EXPECT_EQ(missing.ErrorId(), 2);
    EXPECT_FALSE(tarntools::SaveFile(doc, folder.c_str()));
}
