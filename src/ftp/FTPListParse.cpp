// Directory-listing lines of four formats into records. Every scan is bounded
// by the line's end; numbers saturate rather than overflow, so a hostile
// listing yields a rejected line or an odd record, never undefined behaviour.
#include "ftp/FTPListParse.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace nsFTP {
namespace {

constexpr char kMonthNames[12][4] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr char kUnixTypes[] = "-bcdlps";
constexpr char kVmsFolderSuffix[] = ".DIR";
constexpr char kLinkArrow[] = " -> ";
constexpr char kNetWareIndent[] = "   ";

// A date without a year lies in the first year (from the previous one on) in
// which it is less than 350 days before now.
constexpr std::int64_t kYearGuessWindow = 350 * 86400;
constexpr int kYearGuessTries = 100;

// Date and clock numbers are cut to this size, so that every sum of seconds
// computed from them stays far inside 64 bits.
constexpr std::uint64_t kDateNumberCap = 0xFFFFFFFFu;

struct Number {
    std::uint64_t value = 0; // as strtoul gives it: saturated on overflow
    bool exact = false;      // the whole text is a non-negative number of at most 63 bits
};

// Reads [b, e) as strtoul with base 10 would read it (a sign, then digits).
// Exact only for a field of digits (an optional "+") whose value fits a long
// long, on every system: a negative or oversized count is no size.
Number readNumber(const char* b, const char* e)
{
    Number n;
    const char* p = b;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    bool overflow = false;
    for (; p < e && *p >= '0' && *p <= '9'; ++p) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        if (n.value > (UINT64_MAX - digit) / 10)
            overflow = true;
        else
            n.value = n.value * 10 + digit;
    }
    if (overflow)
        n.value = UINT64_MAX;
    else if (negative)
        n.value = 0 - n.value;
    n.exact = p == e && p != digits && !negative && !overflow && n.value <= static_cast<std::uint64_t>(LLONG_MAX);
    return n;
}

std::int64_t dateNumber(const char* b, const char* e)
{
    return static_cast<std::int64_t>(std::min(readNumber(b, e).value, kDateNumberCap));
}

long long sizeOf(const char* b, const char* e)
{
    const Number n = readNumber(b, e);
    return n.exact ? static_cast<long long>(n.value) : -1;
}

// 0 to 11 for a three-letter month name in any case, else -1.
int monthIndex(const char* b, const char* e)
{
    if (e - b != 3)
        return -1;
    const char lower[3] = {static_cast<char>(b[0] | 0x20), static_cast<char>(b[1] | 0x20),
                           static_cast<char>(b[2] | 0x20)};
    for (int m = 0; m < 12; ++m)
        if (std::memcmp(lower, kMonthNames[m], 3) == 0)
            return m;
    return -1;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of the first day of a month (proleptic Gregorian).
std::int64_t daysToMonth(std::int64_t year, std::int64_t month)
{
    year += floorDiv(month, 12);
    month -= floorDiv(month, 12) * 12;
    // Count years from March, so that the leap day ends the year.
    const std::int64_t y = month < 2 ? year - 1 : year;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = (month + 10) % 12;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Seconds since 1970-01-01 00:00 of a date; month counts from 0, and days past
// the month's end run on into the next months.
std::int64_t dateToSeconds(std::int64_t year, std::int64_t month, std::int64_t day)
{
    return (daysToMonth(year, month) + day - 1) * 86400;
}

std::int64_t yearOf(std::int64_t seconds)
{
    const std::int64_t days = floorDiv(seconds, 86400) + 719468;
    const std::int64_t era = floorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    return yearOfEra + era * 400 + (monthFromMarch >= 10 ? 1 : 0);
}

const char* skipBlanks(const char* p, const char* e)
{
    while (p < e && *p == ' ')
        ++p;
    return p;
}

const char* skipToBlank(const char* p, const char* e)
{
    while (p < e && *p != ' ')
        ++p;
    return p;
}

const char* find(const char* p, const char* e, char c)
{
    const void* hit = p < e ? std::memchr(p, c, static_cast<std::size_t>(e - p)) : nullptr;
    return hit ? static_cast<const char*>(hit) : e;
}

// The next field after a run of blanks; false when the line ends first.
bool nextField(const char*& p, const char* e, const char*& fieldBegin, const char*& fieldEnd)
{
    fieldBegin = skipBlanks(p, e);
    if (fieldBegin == e)
        return false;
    fieldEnd = skipToBlank(fieldBegin, e);
    p = fieldEnd;
    return true;
}

// Machine-readable listings: fact names and type values compare in any case.
template <std::size_t N> bool equalsLower(const char* b, const char* e, const char (&lower)[N])
{
    if (static_cast<std::size_t>(e - b) != N - 1)
        return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
        if ((b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] | 0x20) : b[i]) != lower[i])
            return false;
    return true;
}

template <std::size_t N> bool startsLower(const char* b, const char* e, const char (&lower)[N])
{
    return static_cast<std::size_t>(e - b) >= N - 1 && equalsLower(b, b + (N - 1), lower);
}

enum class MlsdFact { Other, Type, Size, Modify, Perm, Unique, Mode, Owner, Uid, Group, Gid };

// The fact a name stands for; by length first, since a listing line holds a
// handful of facts and every one of them is looked up.
MlsdFact mlsdFact(const char* b, const char* e)
{
    switch (e - b) {
    case 4:
        if (equalsLower(b, e, "type"))
            return MlsdFact::Type;
        if (equalsLower(b, e, "size") || equalsLower(b, e, "sizd"))
            return MlsdFact::Size;
        if (equalsLower(b, e, "perm"))
            return MlsdFact::Perm;
        break;
    case 6:
        if (equalsLower(b, e, "modify"))
            return MlsdFact::Modify;
        if (equalsLower(b, e, "unique"))
            return MlsdFact::Unique;
        break;
    case 8:
        if (equalsLower(b, e, "unix.uid"))
            return MlsdFact::Uid;
        if (equalsLower(b, e, "unix.gid"))
            return MlsdFact::Gid;
        break;
    case 9:
        if (equalsLower(b, e, "unix.mode"))
            return MlsdFact::Mode;
        break;
    case 10:
        if (equalsLower(b, e, "unix.owner"))
            return MlsdFact::Owner;
        if (equalsLower(b, e, "unix.group"))
            return MlsdFact::Group;
        break;
    default: break;
    }
    return MlsdFact::Other;
}

// The digits of [b, e) as a number of exactly that many digits; -1 otherwise.
// A value past the range stops growing (a fraction may be that long).
std::int64_t fixedDigits(const char* b, const char* e)
{
    constexpr std::int64_t kCap = (INT64_MAX - 9) / 10;
    std::int64_t value = 0;
    for (const char* p = b; p < e; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        if (value < kCap)
            value = value * 10 + (*p - '0');
    }
    return b < e ? value : -1;
}

// The two digits at p as a number; -1 when either is no digit.
std::int64_t twoDigits(const char* p)
{
    const unsigned tens = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    const unsigned ones = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    return tens < 10 && ones < 10 ? static_cast<std::int64_t>(tens * 10 + ones) : -1;
}

constexpr int kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days since 1970-01-01 of a valid date of the years 0 to 9999 (month 1 to
// 12): dateToSeconds's count without its floor divisions, as the years,
// shifted by 400 (146097 days), count from March of a positive year.
std::int64_t daysOfDate(std::int64_t year, std::int64_t month, std::int64_t day)
{
    const std::int64_t y = year + 400 - (month <= 2 ? 1 : 0);
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - 719468 - 146097;
}

// "YYYYMMDDHHMMSS" with optional ".fraction", UTC; false for anything else,
// including dates that do not exist (the fraction is dropped).
bool readMlsdTime(const char* b, const char* e, std::int64_t& seconds)
{
    if (e - b < 14)
        return false;
    const char* fraction = b + 14;
    if (fraction < e && (*fraction != '.' || fixedDigits(fraction + 1, e) < 0))
        return false;
    const std::int64_t year = fixedDigits(b, b + 4), month = twoDigits(b + 4), day = twoDigits(b + 6),
                       hour = twoDigits(b + 8), minute = twoDigits(b + 10), second = twoDigits(b + 12);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysInMonth[month - 1] || (month == 2 && day == 29 && !leap))
        return false;
    seconds = daysOfDate(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

// The permission text a UNIX listing would show for a type letter and a mode,
// written into text (which keeps its storage).
void unixPermissionText(char type, unsigned mode, std::string& text)
{
    // The letters of one of owner, group and others, by its three bits.
    constexpr char kTriples[8][4] = {"---", "--x", "-w-", "-wx", "r--", "r-x", "rw-", "rwx"};
    char letters[10];
    letters[0] = type;
    for (int i = 0; i < 3; ++i)
        std::memcpy(letters + 1 + 3 * i, kTriples[(mode >> (6 - 3 * i)) & 7u], 3);
    text.assign(letters, sizeof letters);
    const struct {
        unsigned bit;
        std::size_t at;
        char set;
    } specials[] = {{04000u, 3, 's'}, {02000u, 6, 's'}, {01000u, 9, 't'}};
    for (const auto& special : specials)
        if (mode & special.bit)
            text[special.at] = text[special.at] == '-' ? static_cast<char>(special.set - 0x20) : special.set;
}

struct FactEnds {
    const char* name;  // the first "=", ";" or blank, or the line's end
    const char* value; // the first ";" or blank from name on, or the line's end
};

bool endsName(char c)
{
    return c == '=' || c == ';' || c == ' ';
}

bool endsValue(char c)
{
    return c == ';' || c == ' ';
}

// Both ends of the fact at p, the name's and the value's, in one pass; on
// x86 sixteen bytes a step (a machine-readable line is twice as long as a UNIX
// one, and every byte of its facts is looked at), the rest byte by byte.
FactEnds findFactEnds(const char* p, const char* e)
{
    FactEnds ends{nullptr, nullptr};
#if defined(__SSE2__)
    const __m128i semicolon = _mm_set1_epi8(';'), blank = _mm_set1_epi8(' '), equals = _mm_set1_epi8('=');
    for (; e - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned valueStops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, semicolon), _mm_cmpeq_epi8(bytes, blank))));
        if (ends.name == nullptr) {
            // Every stop of the value lies at or after the name's end, which
            // is the first stop of either kind.
            const unsigned nameStops =
                valueStops | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, equals)));
            if (nameStops == 0)
                continue;
            ends.name = p + __builtin_ctz(nameStops);
        }
        if (valueStops != 0) {
            ends.value = p + __builtin_ctz(valueStops);
            return ends;
        }
    }
#endif
    if (ends.name == nullptr) {
        ends.name = std::find_if(p, e, endsName);
        p = ends.name;
    }
    ends.value = std::find_if(p, e, endsValue);
    return ends;
}

enum class MlsdType { Unknown, File, Folder, ThisFolder, ParentFolder, Link, Other };

MlsdType mlsdType(const char* b, const char* e)
{
    if (equalsLower(b, e, "file"))
        return MlsdType::File;
    if (equalsLower(b, e, "dir"))
        return MlsdType::Folder;
    if (equalsLower(b, e, "cdir"))
        return MlsdType::ThisFolder;
    if (equalsLower(b, e, "pdir"))
        return MlsdType::ParentFolder;
    if (equalsLower(b, e, "os.unix=symlink") || startsLower(b, e, "os.unix=slink"))
        return MlsdType::Link;
    return MlsdType::Other;
}

} // namespace

CFTPListParse::CFTPListParse() : m_tmBase(0), m_now(-1), m_fNowFromClock(true), m_nCurrentYear(-1), m_monthStarts{} {}

CFTPListParse::CFTPListParse(std::int64_t now, std::int64_t timeBase)
    : m_tmBase(timeBase), m_now(now), m_fNowFromClock(false), m_nCurrentYear(-1), m_monthStarts{}
{}

bool CFTPListParse::Parse(CFTPFileStatus& ftpFileStatus, const std::string& strLineToParse)
{
    return Parse(ftpFileStatus, strLineToParse.data(), strLineToParse.size());
}

bool CFTPListParse::Parse(CFTPFileStatus& ftpFileStatus, const char* line, std::size_t length)
{
    ftpFileStatus.Reset();
    if (line == nullptr || length < 2)
        return false;
    const char* const end = line + length;
    if (line[0] == '+')
        return ParseEplf(ftpFileStatus, line, end);
    if (std::memchr(kUnixTypes, line[0], sizeof kUnixTypes - 1) != nullptr)
        return ParseUnixStyle(ftpFileStatus, line, end);
    if (std::memchr(line, ';', length) != nullptr)
        return ParseVms(ftpFileStatus, line, end);
    if (line[0] >= '0' && line[0] <= '9')
        return ParseMsDos(ftpFileStatus, line, end);
    return false;
}

std::int64_t CFTPListParse::GuessDate(int month, std::int64_t day)
{
    if (m_nCurrentYear < 0) {
        if (m_fNowFromClock)
            m_now = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
        m_nCurrentYear = yearOf(m_now);
        for (int i = 0; i < 2; ++i)
            for (int m = 0; m < 12; ++m)
                m_monthStarts[i][m] = daysToMonth(m_nCurrentYear - 1 + i, m);
    }
    for (int i = 0; i < 2; ++i) {
        const std::int64_t date = (m_monthStarts[i][month] + day - 1) * 86400;
        if (m_now - date < kYearGuessWindow)
            return date;
    }
    for (int i = 2; i < kYearGuessTries; ++i) {
        const std::int64_t date = dateToSeconds(m_nCurrentYear - 1 + i, month, day);
        if (m_now - date < kYearGuessWindow)
            return date;
    }
    return dateToSeconds(m_nCurrentYear, month, day);
}

// "+" facts separated by ",", each read at its closing ","; TAB; name.
bool CFTPListParse::ParseEplf(CFTPFileStatus& status, const char* begin, const char* end) const
{
    const char* fact = begin + 1;
    for (const char* p = fact; p < end; ++p) {
        if (*p == '\t') {
            status.Name().assign(p + 1, end);
            return true;
        }
        if (*p != ',')
            continue;
        if (p > fact) {
            switch (*fact) {
            case '/': status.CwdPossible() = true; break;
            case 'r': status.RetrPossible() = true; break;
            case 's':
                status.SizeType() = CFTPFileStatus::stBytes;
                status.SetSize64(sizeOf(fact + 1, p));
                break;
            case 'm':
                status.MTimeType() = CFTPFileStatus::mtUtc;
                status.MTime() = static_cast<std::int64_t>(readNumber(fact + 1, p).value +
                                                           static_cast<std::uint64_t>(m_tmBase));
                break;
            case 'i':
                status.IDType() = CFTPFileStatus::idUnique;
                status.ID().assign(fact + 1, p);
                break;
            default: break;
            }
        }
        fact = p + 1;
    }
    return false;
}

bool CFTPListParse::ParseUnixStyle(CFTPFileStatus& status, const char* begin, const char* end)
{
    switch (*begin) {
    case '-': status.RetrPossible() = true; break;
    case 'd': status.CwdPossible() = true; break;
    case 'l':
        status.CwdPossible() = true;
        status.RetrPossible() = true;
        break;
    default: break;
    }

    const char* p = begin;
    const char *fb, *fe;
    if (!nextField(p, end, fb, fe))
        return false;
    status.Attributes().assign(fb, fe);

    if (!nextField(p, end, fb, fe))
        return false;
    status.Link().assign(fb, fe);
    const bool noOwner = fe - fb == 6 && *fb == 'f';

    if (!noOwner) {
        if (!nextField(p, end, fb, fe))
            return false;
        status.UID().assign(fb, fe);
    }

    if (!nextField(p, end, fb, fe))
        return false;
    const Number groupOrSize = readNumber(fb, fe);
    if (groupOrSize.exact) {
        status.SetSize64(static_cast<long long>(groupOrSize.value));
    } else {
        status.SetSize64(-1);
        status.GID().assign(fb, fe);
    }

    int month;
    for (;;) {
        if (!nextField(p, end, fb, fe))
            return false;
        month = monthIndex(fb, fe);
        if (month >= 0)
            break;
        status.SetSize64(sizeOf(fb, fe));
    }

    if (!nextField(p, end, fb, fe))
        return false;
    const std::int64_t day = dateNumber(fb, fe);

    if (!nextField(p, end, fb, fe))
        return false;
    const std::ptrdiff_t width = fe - fb;
    if ((width == 4 && fb[1] == ':') || (width == 5 && fb[2] == ':')) {
        const char* colon = fb + (width - 3);
        const std::int64_t hours = dateNumber(fb, colon);
        const std::int64_t minutes = dateNumber(colon + 1, fe);
        status.MTimeType() = CFTPFileStatus::mtServerMinute;
        status.MTime() = GuessDate(month, day) + hours * 3600 + minutes * 60 + m_tmBase;
    } else if (width < 4) {
        return false;
    } else {
        status.MTimeType() = CFTPFileStatus::mtServerDay;
        status.MTime() = dateToSeconds(dateNumber(fb, fe), month, day) + m_tmBase;
    }

    const char* name = fe + 1;
    if (name >= end)
        return false;
    status.SizeType() = CFTPFileStatus::stBytes;

    const char* nameEnd = end;
    if (*begin == 'l') {
        const char* arrow = std::search(name, end, kLinkArrow, kLinkArrow + sizeof kLinkArrow - 1);
        nameEnd = arrow;
    }
    const std::size_t indent = sizeof kNetWareIndent - 1;
    if ((begin[1] == ' ' || begin[1] == '[') && static_cast<std::size_t>(nameEnd - name) > indent &&
        std::memcmp(name, kNetWareIndent, indent) == 0)
        name += indent;
    status.Name().assign(name, nameEnd);
    return true;
}

// MM-DD-YY  hh:mmAM  <DIR>|size  name
bool CFTPListParse::ParseMsDos(CFTPFileStatus& status, const char* begin, const char* end) const
{
    const char* dash = find(begin, end, '-');
    if (dash == end)
        return false;
    const std::int64_t month = dateNumber(begin, dash);
    const char* dash2 = find(dash + 1, end, '-');
    if (dash2 == end)
        return false;
    const std::int64_t day = dateNumber(dash + 1, dash2);
    const char* blank = find(dash2 + 1, end, ' ');
    if (blank == end)
        return false;
    std::int64_t year = dateNumber(dash2 + 1, blank);
    if (year < 50)
        year += 2000;
    if (year < 1000)
        year += 1900;

    const char* p = skipBlanks(blank, end);
    const char* colon = find(p, end, ':');
    if (colon == end)
        return false;
    std::int64_t hours = dateNumber(p, colon);
    p = colon + 1;
    const char* letter = p;
    while (letter < end && *letter != 'A' && *letter != 'P')
        ++letter;
    if (letter == end)
        return false;
    const std::int64_t minutes = dateNumber(p, letter);
    if (hours == 12)
        hours = 0;
    if (*letter == 'P')
        hours += 12;
    p = letter + 1;
    if (p < end && *p == 'M')
        ++p;

    p = skipBlanks(p, end);
    if (p == end)
        return false;
    const char* fieldEnd = skipToBlank(p, end);
    if (*p == '<') {
        status.CwdPossible() = true;
    } else {
        status.SizeType() = CFTPFileStatus::stBytes;
        status.SetSize64(sizeOf(p, fieldEnd));
        status.RetrPossible() = true;
    }

    p = skipBlanks(fieldEnd, end);
    if (p == end)
        return false;
    status.Name().assign(p, end);
    status.MTimeType() = CFTPFileStatus::mtServerMinute;
    status.MTime() = dateToSeconds(year, month - 1, day) + hours * 3600 + minutes * 60 + m_tmBase;
    return true;
}

// NAME.EXT;version  blocks  DD-MMM-YYYY hh:mm[:ss]  ...
bool CFTPListParse::ParseVms(CFTPFileStatus& status, const char* begin, const char* end) const
{
    const char* semicolon = find(begin, end, ';');
    const std::size_t nameLength = static_cast<std::size_t>(semicolon - begin);
    const std::size_t suffixLength = sizeof kVmsFolderSuffix - 1;
    if (nameLength >= 5 && std::memcmp(semicolon - suffixLength, kVmsFolderSuffix, suffixLength) == 0) {
        status.Name().assign(begin, semicolon - suffixLength);
        status.CwdPossible() = true;
    } else {
        status.Name().assign(begin, semicolon);
        status.RetrPossible() = true;
    }

    const char* p = skipToBlank(semicolon, end);
    p = skipToBlank(skipBlanks(p, end), end);
    p = skipBlanks(p, end);

    const char* dash = find(p, end, '-');
    if (dash == end)
        return false;
    const std::int64_t day = dateNumber(p, dash);
    const char* dash2 = find(dash + 1, end, '-');
    if (dash2 == end)
        return false;
    const int month = monthIndex(dash + 1, dash2);
    if (month < 0)
        return false;
    const char* blank = find(dash2 + 1, end, ' ');
    if (blank == end)
        return false;
    const std::int64_t year = dateNumber(dash2 + 1, blank);
    const char* colon = find(blank + 1, end, ':');
    if (colon == end)
        return false;
    const std::int64_t hours = dateNumber(blank + 1, colon);
    const char* minutesEnd = colon + 1;
    while (minutesEnd < end && *minutesEnd != ':' && *minutesEnd != ' ')
        ++minutesEnd;
    const std::int64_t minutes = dateNumber(colon + 1, minutesEnd);

    status.MTimeType() = CFTPFileStatus::mtServerMinute;
    status.MTime() = dateToSeconds(year, month, day) + hours * 3600 + minutes * 60 + m_tmBase;
    return true;
}

bool CFTPListParse::ParseMlsdTime(const char* text, std::size_t length, std::int64_t& seconds)
{
    return text != nullptr && readMlsdTime(text, text + length, seconds);
}

bool CFTPListParse::ParseMlsd(CFTPFileStatus& ftpFileStatus, const std::string& strLineToParse) const
{
    return ParseMlsd(ftpFileStatus, strLineToParse.data(), strLineToParse.size());
}

// Facts "name=value;" (values hold neither ";" nor a blank), one blank, the
// name, which may hold anything. Facts come in any order and any case; unknown
// facts and facts without "=" are passed over; a fact that is not closed by
// ";" before a blank rejects the line.
bool CFTPListParse::ParseMlsd(CFTPFileStatus& ftpFileStatus, const char* line, std::size_t length) const
{
    ftpFileStatus.Reset();
    if (line == nullptr)
        return false;
    const char* const end = line + length;
    MlsdType type = MlsdType::Unknown;
    long mode = -1;
    bool haveOwnerName = false, haveGroupName = false;
    const char* p = line;
    while (p < end && *p != ' ') {
        // The name up to its "=", then the value, both found in one pass.
        const FactEnds ends = findFactEnds(p, end);
        const char* const equals = ends.name;
        const char* const factEnd = ends.value;
        if (factEnd == end || *factEnd != ';')
            return false;
        const char* const value = equals + 1;
        switch (equals == factEnd ? MlsdFact::Other : mlsdFact(p, equals)) {
        case MlsdFact::Type: type = mlsdType(value, factEnd); break;
        case MlsdFact::Size: {
            const long long size = sizeOf(value, factEnd);
            ftpFileStatus.SizeType() = size < 0 ? CFTPFileStatus::stUnknown : CFTPFileStatus::stBytes;
            ftpFileStatus.SetSize64(size);
            break;
        }
        case MlsdFact::Modify: {
            std::int64_t seconds = 0;
            if (readMlsdTime(value, factEnd, seconds)) {
                ftpFileStatus.MTimeType() = CFTPFileStatus::mtUtc;
                ftpFileStatus.MTime() = seconds + m_tmBase;
            }
            break;
        }
        case MlsdFact::Perm: ftpFileStatus.Perm().assign(value, factEnd); break;
        case MlsdFact::Unique:
            ftpFileStatus.IDType() = CFTPFileStatus::idUnique;
            ftpFileStatus.ID().assign(value, factEnd);
            break;
        case MlsdFact::Mode: {
            // Python's octal text ("0o644", as pyftpdlib writes it) counts too.
            const char* digits = value;
            if (factEnd - value > 2 && value[0] == '0' && (value[1] == 'o' || value[1] == 'O'))
                digits += 2;
            // At most six digits are read, so that the value cannot overflow.
            mode = digits == factEnd || factEnd - digits > 6 ? -1 : 0;
            for (const char* d = digits; d < factEnd && mode >= 0; ++d)
                mode = *d >= '0' && *d <= '7' ? mode * 8 + (*d - '0') : -1;
            if (mode > 07777)
                mode = -1;
            break;
        }
        case MlsdFact::Owner:
            ftpFileStatus.UID().assign(value, factEnd);
            haveOwnerName = true;
            break;
        case MlsdFact::Uid:
            if (!haveOwnerName)
                ftpFileStatus.UID().assign(value, factEnd);
            break;
        case MlsdFact::Group:
            ftpFileStatus.GID().assign(value, factEnd);
            haveGroupName = true;
            break;
        case MlsdFact::Gid:
            if (!haveGroupName)
                ftpFileStatus.GID().assign(value, factEnd);
            break;
        case MlsdFact::Other: break;
        }
        p = factEnd + 1;
    }
    if (p == end || p + 1 == end)
        return false;

    char typeLetter = '?';
    switch (type) {
    case MlsdType::File:
        ftpFileStatus.RetrPossible() = true;
        typeLetter = '-';
        break;
    case MlsdType::Folder:
        ftpFileStatus.CwdPossible() = true;
        typeLetter = 'd';
        break;
    case MlsdType::ThisFolder:
    case MlsdType::ParentFolder:
        // The listed folder and its parent, under the names a LIST gives them,
        // so that IsDot finds them whatever path the server names.
        ftpFileStatus.CwdPossible() = true;
        ftpFileStatus.Name() = type == MlsdType::ThisFolder ? "." : "..";
        typeLetter = 'd';
        break;
    case MlsdType::Link:
        ftpFileStatus.CwdPossible() = true;
        ftpFileStatus.RetrPossible() = true;
        typeLetter = 'l';
        break;
    case MlsdType::Unknown:
    case MlsdType::Other: break;
    }
    if (mode >= 0)
        unixPermissionText(typeLetter, static_cast<unsigned>(mode), ftpFileStatus.Attributes());
    if (ftpFileStatus.Name().empty())
        ftpFileStatus.Name().assign(p + 1, end);
    return true;
}

} // namespace nsFTP
