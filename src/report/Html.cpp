// HTML report pages and tables: fixed mark-up around the caller's text.
#include <tarntools/report/Html.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace tarntools {
namespace {

// Builds HTML as a growing string. An Html page begins with Start, takes headings, coloured text,
// images and raw mark-up through its append methods and is finished by End; operator()() hands out
// the text. An HtmlTab opens its table when constructed, gains a row with each long Add and closes
// itself on the first Str(), whose result can be appended to a page. Text goes in as given, so it
// may hold mark-up of its own.
constexpr const char* kPageHeader = "<html> <head>  <meta http-equiv=\"expires\" content=\"0\">"
                                    "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n";
constexpr const char* kTitleOpen = "<title>";
constexpr const char* kTitleClose = "</title>";
constexpr const char* kHeadToBody = " </head>\n <body";
constexpr const char* kAttributeSeparator = " ";
constexpr const char* kStartTagEnd = ">\n";
constexpr const char* kRowStartTagEnd = ">";
constexpr const char* kDivEnd = "</div>";
constexpr const char* kPageEnd = "</body>\n</html>\n";
constexpr const char* kRule = " <hr>\n";
constexpr const char* kHeading1 = "<p><font color='#400040'><b>%s</b></font></p>\n";
constexpr const char* kHeading2 = "<h2>%s</h2>\n";
constexpr const char* kHeading3 = "<h3>%s</h3>\n";
constexpr const char* kColourOpen = "<font color='#%06x'>";
constexpr const char* kColourClose = "</font>";
constexpr const char* kImage = "<img src=\"%s\">";
constexpr const char* kTableStart = "<TABLE";
constexpr const char* kTableEnd = "</TABLE>\n";
constexpr const char* kRowStart = "<TR";
constexpr const char* kRowEnd = "</TR>\n";
constexpr const char* kCellOpen = "<TD>";
constexpr const char* kCellClose = "</TD>";

// The size of the buffer a formatted piece must fit, terminating NUL included.
constexpr std::size_t kFormatBuffer = 8096;
constexpr const char* kTooLong = "Html: formatted piece longer than its 8096-character buffer";

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

bool hasText(const char* text)
{
    return text && *text;
}

// Formats one piece of mark-up into the fixed-size buffer; throws, before the
// caller has changed anything, when it does not fit.
TARNTOOLS_PRINTF_FORMAT(1, 2) std::string formatPiece(const char* format, ...);

std::string formatPiece(const char* format, ...)
{
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole piece needs, NUL not counted, so 8095 characters
    // still fit and 8096 throw; a negative result is a formatting error and throws as well.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        throw std::length_error(kTooLong);
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace

Html::Html() = default;

Html::Html(const char* title) : title_(orEmpty(title)) {}

Html::Html(const Html& other) = default;

Html& Html::operator=(const Html& other) = default;

Html::~Html() = default;

// The page is built aside and swapped in at the end, so Start replaces all earlier content, and an
// exception on the way leaves the old page as it was. The last argument is ignored.
void Html::Start(const char* headMarkup, const char* bodyAttributes, bool)
{
    std::string page = kPageHeader;
    if (!title_.empty())
        page.append(kTitleOpen).append(title_).append(kTitleClose);
    if (headMarkup)
        page.append(headMarkup);
    page.append(kHeadToBody);
    if (bodyAttributes)
        page.append(kAttributeSeparator).append(bodyAttributes);
    page.append(kStartTagEnd);
    page_.swap(page);
}

void Html::End(bool closeDiv)
{
    if (closeDiv)
        page_.append(kDivEnd);
    page_.append(kPageEnd);
}

void Html::H1(const char* text)
{
    // A null or empty text adds nothing, so no empty heading appears; H2 and H3 keep the same
    // rule.
    if (hasText(text))
        page_.append(formatPiece(kHeading1, text));
}

void Html::Title(const char* text)
{
    H1(text);
}

void Html::H2(const char* text)
{
    if (hasText(text))
        page_.append(formatPiece(kHeading2, text));
}

void Html::H3(const char* text)
{
    if (hasText(text))
        page_.append(formatPiece(kHeading3, text));
}

void Html::Str(const char* text, int colour)
{
    // The mask keeps the number to six hex digits: 255 gives #0000ff and -1 gives #ffffff.
    const unsigned rgb = static_cast<unsigned>(colour) & 0xFFFFFFu;
    std::string piece = formatPiece(kColourOpen, rgb);
    // The text is appended rather than formatted, so the buffer's limit does not apply to it, and
    // page_ changes only once the piece is complete.
    piece.append(orEmpty(text)).append(kColourClose);
    page_.append(piece);
}

void Html::Str(const std::string& text, int colour)
{
    Str(text.c_str(), colour);
}

void Html::Image(const char* source, int, int)
{
    page_.append(formatPiece(kImage, orEmpty(source)));
}

void Html::HR()
{
    page_.append(kRule);
}

const Html& Html::operator+=(const char* markup)
{
    page_.append(orEmpty(markup));
    return *this;
}

const Html& Html::operator+=(char c)
{
    page_.push_back(c);
    return *this;
}

const Html& Html::operator+=(const std::string& markup)
{
    page_.append(markup);
    return *this;
}

// The pointer belongs to page_ and holds until the next change to the page.
const char* Html::operator()()
{
    return page_.c_str();
}

HtmlTab::HtmlTab(const char* attributes) : table_(kTableStart)
{
    if (hasText(attributes))
        table_.append(kAttributeSeparator).append(attributes);
    table_.append(kStartTagEnd);
}

HtmlTab::HtmlTab(const HtmlTab& other) = default;

HtmlTab& HtmlTab::operator=(const HtmlTab& other) = default;

HtmlTab::~HtmlTab() = default;

void HtmlTab::Add(const char* rowAttributes, const char* c1, const char* c2, const char* c3, const char* c4,
                  const char* c5, const char* c6, const char* c7, const char* c8)
{
    std::string row = kRowStart;
    if (hasText(rowAttributes))
        row.append(kAttributeSeparator).append(rowAttributes);
    row.append(kRowStartTagEnd);
    // A null cell is left out entirely, while an empty one still makes a cell: "a", null, "b"
    // gives a row of two cells, and "a", "", "b" one of three.
    for (const char* cell : {c1, c2, c3, c4, c5, c6, c7, c8}) {
        if (cell)
            row.append(kCellOpen).append(cell).append(kCellClose);
    }
    row.append(kRowEnd);
    table_.append(row);
}

void HtmlTab::Add(const char* markup)
{
    table_.append(orEmpty(markup));
}

HtmlTab& HtmlTab::operator+=(const char* markup)
{
    Add(markup);
    return *this;
}

const char* HtmlTab::Str()
{
    // The end tag is added once, so repeated calls give the same text. Rows must be added before
    // the first call, since later ones land behind the end tag.
    if (!closed_) {
        table_.append(kTableEnd);
        closed_ = true;
    }
    return table_.c_str();
}

} // namespace tarntools
