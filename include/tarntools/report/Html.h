// HTML report pages and tables built as text in memory.
#pragma once

#include <tarntools/Export.h>

#include <string>

namespace tarntools {

// Builds one report page as narrow text, piece by piece. The page is never
// written to a file: the caller takes it with operator() and stores or shows it.
//
// Text is mark-up: every text a caller hands in (titles, headings, cells, image
// sources, extra head mark-up) is copied into the page byte for byte, with no
// escaping and no conversion. A '<' or '&' stays as it is, so a caller passing
// plain text must escape it first. The page header declares UTF-8, so texts
// should be UTF-8.
//
// Headings, the colour tag and the image tag are formatted into a buffer of 8096
// characters; a piece longer than 8095 characters raises std::length_error and
// leaves the page as it was. A null text reads as empty text.
class TARNTOOLS_API Html
{
public:
    Html();
    explicit Html(const char* title);
    Html(const Html& other);
    Html& operator=(const Html& other);
    ~Html();

    // Replaces the page with the start of a page: header, title (when the title
    // is not empty), headMarkup, then the body tag with bodyAttributes. Both may be
    // null. The third argument has no effect.
    void Start(const char* headMarkup, const char* bodyAttributes, bool unused = false);
    // Appends "</div>" when closeDiv is true, then the end of body and page.
    void End(bool closeDiv = false);

    // First-, second- and third-level headings; an empty text appends nothing.
    // Title is the same operation as H1.
    void H1(const char* text);
    void Title(const char* text);
    void H2(const char* text);
    void H3(const char* text);

    // The text inside a font tag of the colour 0xRRGGBB (only its low 24 bits
    // count). No line feed follows.
    void Str(const char* text, int colour);
    void Str(const std::string& text, int colour);

    // An image tag of the source; width and height do not appear in the mark-up.
    void Image(const char* source, int width, int height);
    // A horizontal rule.
    void HR();

    // Append mark-up (a finished HtmlTab::Str, for example) unchanged.
    const Html& operator+=(const char* markup);
    const Html& operator+=(char c);
    const Html& operator+=(const std::string& markup);

    // The page text; valid until the page changes or goes.
    const char* operator()();

private:
    std::string page_;
    std::string title_;
};

// Builds one HTML table as text; its finished text is appended to a page.
// Cell texts and attributes are mark-up and copied unescaped, as with Html.
class TARNTOOLS_API HtmlTab
{
public:
    // The table's attributes go into the start tag when not null or empty.
    explicit HtmlTab(const char* attributes = nullptr);
    HtmlTab(const HtmlTab& other);
    HtmlTab& operator=(const HtmlTab& other);
    ~HtmlTab();

    // Appends one row with the row attributes (null or empty: none) and up to
    // eight cells. A null cell is skipped, an empty one gives an empty cell.
    void Add(const char* rowAttributes, const char* c1, const char* c2 = nullptr, const char* c3 = nullptr,
             const char* c4 = nullptr, const char* c5 = nullptr, const char* c6 = nullptr, const char* c7 = nullptr,
             const char* c8 = nullptr);
    // Append a row, or any mark-up, built by the caller.
    void Add(const char* markup);
    HtmlTab& operator+=(const char* markup);

    // Closes the table on the first call and returns its text; later calls return
    // the same text. Text added after closing goes behind the closing tag.
    const char* Str();

private:
    std::string table_;
    bool closed_ = false;
};

} // namespace tarntools
