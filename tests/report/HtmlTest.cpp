/*
 * Compares the text built by Html and HtmlTab with exact strings, so a changed space, quote or
 * line feed fails a test. An Html page is filled by Start, which drops earlier text and writes the
 * head, then by pieces appended in call order, and finished by End; calling the page returns its
 * text. An HtmlTab collects rows and adds its closing tag when Str is first called, so rows belong
 * before that call. Its text can then be appended to a page. Neither class escapes what it is
 * given.
 */
#include <tarntools/report/Html.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using tarntools::Html;
using tarntools::HtmlTab;

namespace {

// The part of the head that Start writes ahead of the title. The expected pages below are built on
// it, so its double spaces and its single line feed matter.
const std::string kHeader = "<html> <head>  <meta http-equiv=\"expires\" content=\"0\">"
                            "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n";

} // namespace

TEST(HtmlTest, HeaderIsTheFixed124Characters)
{
    // Checks the constant itself, since the other tests use it on the expected side and an
    // accidental edit should show up here first.
    EXPECT_EQ(kHeader.size(), 124u);
    Html page;
    // Without a title no title element is written, and null for the head markup and the body
    // attributes adds nothing.
    page.Start(nullptr, nullptr, false);
    EXPECT_EQ(std::string(page()), kHeader + " </head>\n <body>\n");
}

TEST(HtmlTest, ExamplePageByteForByte)
{
    Html page("Report");
    // The title given to the constructor comes out here. True as the third argument gives the same
    // head and body tags as false does in the other tests.
    page.Start(nullptr, nullptr, true);
    page.H1("A");
    page.End(false);
    EXPECT_EQ(std::string(page()), kHeader + "<title>Report</title> </head>\n <body>\n"
                                             "<p><font color='#400040'><b>A</b></font></p>\n"
                                             "</body>\n</html>\n");
}

TEST(HtmlTest, StartWritesHeadMarkupAndBodyAttributesAndDiscardsThePage)
{
    Html page("T");
    // The head markup lands between the title and the closing head tag.
    page.Start("<style>p{}</style>", "bgcolor=white", false);
    EXPECT_EQ(std::string(page()), kHeader + "<title>T</title><style>p{}</style> </head>\n <body bgcolor=white>\n");

    page.H2("old");
    // The second Start drops the heading and the earlier style, but the title belongs to the
    // object and is written again.
    page.Start(nullptr, "", false);
    // An empty attribute text still gets its separator; only null leaves it out.
    EXPECT_EQ(std::string(page()), kHeader + "<title>T</title> </head>\n <body >\n");

    // An empty title counts as no title, so no empty element appears.
    Html untitled("");
    untitled.Start(nullptr, nullptr, false);
    EXPECT_EQ(std::string(untitled()).find("<title>"), std::string::npos);
}

TEST(HtmlTest, PiecesAreExact)
{
    struct Case {
        const char* what;
        // The lambdas below capture nothing and so convert to plain function pointers, which lets
        // a row carry its own building step.
        void (*build)(Html&);
        const char* expected;
    };
    // Colours are written as six hex digits of the low 24 bits, padded with zeros: 0x7F00000A
    // gives 00000a and 0 gives 000000. Empty and null headings add no tags at all.
    const Case cases[] = {
        {"Title is H1", [](Html& p) { p.Title("x"); }, "<p><font color='#400040'><b>x</b></font></p>\n"},
        {"H2", [](Html& p) { p.H2("Sub"); }, "<h2>Sub</h2>\n"},
        {"H3", [](Html& p) { p.H3("Sub"); }, "<h3>Sub</h3>\n"},
        {"empty and null headings",
         [](Html& p) {
             p.H1("");
             p.H2(nullptr);
             p.H3("");
         },
         ""},
        {"colour", [](Html& p) { p.Str("x", 0xFF8000); }, "<font color='#ff8000'>x</font>"},
        {"colour -1 keeps the low 24 bits", [](Html& p) { p.Str("x", -1); }, "<font color='#ffffff'>x</font>"},
        {"colour high bits dropped", [](Html& p) { p.Str(std::string("y"), 0x7F00000A); },
         "<font color='#00000a'>y</font>"},
        {"colour of a std::string", [](Html& p) { p.Str(std::string("a&b"), 0); }, "<font color='#000000'>a&b</font>"},
        {"image without its size", [](Html& p) { p.Image("a.png", 10, 20); }, "<img src=\"a.png\">"},
        {"rule", [](Html& p) { p.HR(); }, " <hr>\n"},
        {"end with div", [](Html& p) { p.End(true); }, "</div></body>\n</html>\n"},
        {"appends unchanged",
         [](Html& p) {
             p += "<b>";
             p += 'c';
             p += std::string("</b>");
         },
         "<b>c</b>"},
        {"text stays unescaped", [](Html& p) { p.H3("a < b & c"); }, "<h3>a < b & c</h3>\n"},
        {"a percent sign is text, not a format", [](Html& p) { p.H2("100%s%d"); }, "<h2>100%s%d</h2>\n"},
    };
    for (const Case& c : cases) {
        // A fresh page for each row, so the expected text holds nothing from the row before.
        Html page;
        c.build(page);
        EXPECT_EQ(std::string(page()), c.expected) << c.what;
    }
}

TEST(HtmlTest, FormattedPieceThatDoesNotFitLeavesThePageUnchanged)
{
    Html page("T");
    page.Start(nullptr, nullptr, false);
    page.H2("kept");
    const std::string before = page();

    // "<h2>" + text + "</h2>\n" is 10 characters more than the text; the buffer
    // holds 8095 characters and the terminating NUL.
    const std::string fits(8095 - 10, 'x');
    // 8086 characters of text plus 10 of markup make 8096, one too many; the string above makes
    // exactly 8095 and goes in.
    const std::string tooLong(8095 - 9, 'x');
    EXPECT_THROW(page.H2(tooLong.c_str()), std::length_error);
    EXPECT_EQ(std::string(page()), before);
    EXPECT_THROW(page.H1(std::string(9000, 'y').c_str()), std::length_error);
    // The image markup takes 12 characters besides the name, so 8090 + 12 = 8102 is over the limit
    // too.
    EXPECT_THROW(page.Image(std::string(8090, 'z').c_str(), 1, 1), std::length_error);
    // The exception comes before anything is appended, so a caller may catch it and go on with the
    // same page.
    EXPECT_EQ(std::string(page()), before);

    page.H2(fits.c_str());
    EXPECT_EQ(std::string(page()), before + "<h2>" + fits + "</h2>\n");

    // The coloured text itself is not formatted, so any length goes in.
    Html colours;
    colours.Str(std::string(20000, 'c'), 1);
    // The opening font tag with its six digits has 22 characters, the closing one 7.
    EXPECT_EQ(std::string(colours()).size(), 20000u + 22 + 7);
}

TEST(HtmlTest, CopiesAreIndependent)
{
    Html page("T");
    page.H2("a");
    Html copy(page);
    copy.H2("b");
    Html assigned;
    assigned = copy;
    // The title travels with the assignment: this object was created without one, yet its Start
    // writes "T". Discarding its text leaves page and copy as they were.
    assigned.Start(nullptr, nullptr, false);
    EXPECT_EQ(std::string(page()), "<h2>a</h2>\n");
    EXPECT_EQ(std::string(copy()), "<h2>a</h2>\n<h2>b</h2>\n");
    EXPECT_NE(std::string(assigned()).find("<title>T</title>"), std::string::npos);
}

TEST(HtmlTabTest, TableWithNullCellsIsExactAndClosesOnce)
{
    HtmlTab table("border=1");
    // The first argument holds the row's attributes, and empty gives a plain TR. The null cell is
    // left out instead of becoming an empty one.
    table.Add("", "a", nullptr, "b");
    const std::string expected = "<TABLE border=1>\n<TR><TD>a</TD><TD>b</TD></TR>\n</TABLE>\n";
    EXPECT_EQ(std::string(table.Str()), expected);
    // The table remembers that it has been closed, so a second Str adds no second closing tag.
    EXPECT_EQ(std::string(table.Str()), expected);
}

TEST(HtmlTabTest, RowsAttributesAndCellsAsGiven)
{
    HtmlTab table;
    // An empty string, unlike null, does make a cell: the row starts with an empty TD.
    table.Add("class=odd", "", "<i>1</i>", "c3", "c4", "c5", "c6", "c7", "c8");
    table.Add(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "last");
    table += "<TR><TD>own</TD></TR>\n";
    // With a single argument Add puts the text in as it stands, without a row around it.
    table.Add("<!-- raw -->");
    EXPECT_EQ(std::string(table.Str()),
              "<TABLE>\n"
              "<TR class=odd><TD></TD><TD><i>1</i></TD><TD>c3</TD><TD>c4</TD><TD>c5</TD><TD>c6</TD><TD>c7</TD>"
              "<TD>c8</TD></TR>\n"
              "<TR><TD>last</TD></TR>\n"
              "<TR><TD>own</TD></TR>\n"
              "<!-- raw -->"
              "</TABLE>\n");
    // Empty table attributes leave no space behind, unlike the empty body attributes of Start.
    EXPECT_EQ(std::string(HtmlTab("").Str()), "<TABLE>\n</TABLE>\n");
}

TEST(HtmlTabTest, TextAfterClosingGoesBehindTheTagAndCopiesKeepTheFlag)
{
    HtmlTab table("id=t");
    // Closes the table before it is copied. The copy inherits the flag and adds no second closing
    // tag, while a row added afterwards ends up behind the tag.
    table.Str();
    HtmlTab copy(table);
    table.Add("", "late");
    EXPECT_EQ(std::string(table.Str()), "<TABLE id=t>\n</TABLE>\n<TR><TD>late</TD></TR>\n");
    EXPECT_EQ(std::string(copy.Str()), "<TABLE id=t>\n</TABLE>\n");

    HtmlTab open;
    HtmlTab assigned("x");
    // The assignment replaces the text with its attribute "x" and also brings the open state, so
    // Str still closes the table.
    assigned = open;
    EXPECT_EQ(std::string(assigned.Str()), "<TABLE>\n</TABLE>\n");
}

TEST(HtmlTest, TableGoesIntoAPage)
{
    Html page;
    HtmlTab table("border=1");
    table.Add(nullptr, "1 m", "3' 3.3701''");
    page += table.Str();
    EXPECT_EQ(std::string(page()), "<TABLE border=1>\n<TR><TD>1 m</TD><TD>3' 3.3701''</TD></TR>\n</TABLE>\n");
}
