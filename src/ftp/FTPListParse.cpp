// Directory-listing lines of four formats into records. Every scan is bounded
// by the line's end; numbers saturate rather than overflow, so a hostile
// listing yields a rejected line or an odd record, never undefined behaviour.
#include "ftp/FTPListParse.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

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
    // Up to 19 digits cannot overflow 64 bits: a listing's numbers are read
    // without a check per digit.
    if (e - b <= 19) {
        std::uint64_t value = 0;
        const char* p = b;
        for (; p < e && *p >= '0' && *p <= '9'; ++p)
            value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (p == e && p != b)
            return Number{value, value <= static_cast<std::uint64_t>(LLONG_MAX)};
    }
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

std::string_view text(const char* b, const char* e)
{
    return std::string_view(b, static_cast<std::size_t>(e - b));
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

// The n (one to seven) bytes at p as one number, bit 5 of every byte set: a
// letter in either case gives its lower-case value, so that a fact name is
// compared with a lower-case name in one step. Of the bytes the names hold,
// only '.' is also given by another byte (0x0E), so it is compared apart.
// The bytes are read in loads of their own width: one wider load of bytes
// just stored in pieces would wait for the stores.
std::uint64_t folded(const char* p, std::size_t n)
{
    std::uint64_t value = 0;
    std::size_t at = 0;
    if (n >= 4) {
        std::uint32_t four;
        std::memcpy(&four, p, 4);
        value = four;
        at = 4;
    }
    if (n - at >= 2) {
        std::uint16_t two;
        std::memcpy(&two, p + at, 2);
        value |= static_cast<std::uint64_t>(two) << (8 * at);
        at += 2;
    }
    if (n - at == 1)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[at])) << (8 * at);
    return value | (0x2020202020202020u >> (64 - 8 * n));
}

// The fact a name stands for; by length first, since a listing line holds a
// handful of facts and every one of them is looked up.
MlsdFact mlsdFact(const char* b, const char* e)
{
    const std::ptrdiff_t length = e - b;
    if (length == 4) {
        const std::uint64_t name = folded(b, 4);
        if (name == folded("type", 4))
            return MlsdFact::Type;
        if (name == folded("size", 4) || name == folded("sizd", 4))
            return MlsdFact::Size;
        if (name == folded("perm", 4))
            return MlsdFact::Perm;
        return MlsdFact::Other;
    }
    if (length == 6) {
        const std::uint64_t name = folded(b, 6);
        if (name == folded("modify", 6))
            return MlsdFact::Modify;
        if (name == folded("unique", 6))
            return MlsdFact::Unique;
        return MlsdFact::Other;
    }
    // The UNIX facts: "unix.", then the rest, of three to five letters.
    if (length < 8 || length > 10 || b[4] != '.' || folded(b, 4) != folded("unix", 4))
        return MlsdFact::Other;
    const std::uint64_t rest = folded(b + 5, static_cast<std::size_t>(length - 5));
    if (length == 8 && rest == folded("uid", 3))
        return MlsdFact::Uid;
    if (length == 8 && rest == folded("gid", 3))
        return MlsdFact::Gid;
    if (length == 9 && rest == folded("mode", 4))
        return MlsdFact::Mode;
    if (length == 10 && rest == folded("owner", 5))
        return MlsdFact::Owner;
    if (length == 10 && rest == folded("group", 5))
        return MlsdFact::Group;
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

bool isLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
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
    const std::int64_t century = twoDigits(b), yearOfCentury = twoDigits(b + 2);
    const std::int64_t year = century < 0 || yearOfCentury < 0 ? -1 : century * 100 + yearOfCentury;
    const std::int64_t month = twoDigits(b + 4), day = twoDigits(b + 6), hour = twoDigits(b + 8),
                       minute = twoDigits(b + 10), second = twoDigits(b + 12);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return false;
    // Whether the year is a leap year is asked only of the 29th of February.
    if (day > kDaysInMonth[month - 1] || (month == 2 && day == 29 && !isLeapYear(year)))
        return false;
    seconds = daysOfDate(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

// The permission text a UNIX listing would show for a type letter and a mode.
void unixPermissionText(char type, unsigned mode, char (&letters)[10])
{
    // The letters of one of owner, group and others, by its three bits.
    constexpr char kTriples[8][4] = {"---", "--x", "-w-", "-wx", "r--", "r-x", "rw-", "rwx"};
    letters[0] = type;
    for (int i = 0; i < 3; ++i)
        std::memcpy(letters + 1 + 3 * i, kTriples[(mode >> (6 - 3 * i)) & 7u], 3);
    const struct {
        unsigned bit;
        std::size_t at;
        char set;
    } specials[] = {{04000u, 3, 's'}, {02000u, 6, 's'}, {01000u, 9, 't'}};
    for (const auto& special : specials)
        if (mode & special.bit)
            letters[special.at] = letters[special.at] == '-' ? static_cast<char>(special.set - 0x20) : special.set;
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
    if (e - b == 4) {
        const std::uint64_t type = folded(b, 4);
        if (type == folded("file", 4))
            return MlsdType::File;
        if (type == folded("cdir", 4))
            return MlsdType::ThisFolder;
        if (type == folded("pdir", 4))
            return MlsdType::ParentFolder;
        return MlsdType::Other;
    }
    if (e - b == 3 && folded(b, 3) == folded("dir", 3))
        return MlsdType::Folder;
    if (equalsLower(b, e, "os.unix=symlink") || startsLower(b, e, "os.unix=slink"))
        return MlsdType::Link;
    return MlsdType::Other;
}

// The first letter of a UNIX line, looked for without a call.
bool isUnixType(char c)
{
    const char* const end = std::end(kUnixTypes) - 1;
    return std::find(std::begin(kUnixTypes), end, c) != end;
}

// A word of the bytes at p, which need not be aligned.
template <typename Word> Word load(const char* p)
{
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The n bytes, at least one word and at most two, compared as the first word
// and the last, which may overlap.
template <typename Word> bool sameWords(const char* a, const char* b, std::size_t n)
{
    const std::size_t last = n - sizeof(Word);
    return load<Word>(a) == load<Word>(b) && load<Word>(a + last) == load<Word>(b + last);
}

// Whether the n bytes at a and at b are the same. The texts compared are a few
// bytes long, so they are compared here, not by a call: by words, the last
// word overlapping the one before when n is not a multiple of its size.
bool sameBytes(const char* a, const char* b, std::size_t n)
{
    if (n >= 8) {
        for (std::size_t at = 0; at + 8 < n; at += 8)
            if (load<std::uint64_t>(a + at) != load<std::uint64_t>(b + at))
                return false;
        return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
    }
    if (n >= 4)
        return sameWords<std::uint32_t>(a, b, n);
    if (n >= 2)
        return sameWords<std::uint16_t>(a, b, n);
    return n == 0 || *a == *b;
}

// A listing's entries mostly share their owner, group, link count and
// permissions: a text the record holds already is kept, not copied again.
void keepOrCopy(std::string& text, std::string_view value)
{
    if (text.size() != value.size() || !sameBytes(text.data(), value.data(), value.size()))
        text.assign(value.data(), value.size());
}

// The record's text set to value. Most texts of a record stay empty for the
// whole listing, which this small test, made in place, finds.
void setText(std::string& text, std::string_view value)
{
    if (!text.empty() || !value.empty())
        keepOrCopy(text, value);
}

} // namespace

struct CFTPListParse::Entry {
    // Every text starts empty at the line's start. (Views of nothing would
    // all be zero, which the compiler clears with a slow block store.)
    explicit Entry(const char* line)
        : name(text(line, line)),
          attributes(text(line, line)),
          uid(text(line, line)),
          gid(text(line, line)),
          link(text(line, line)),
          id(text(line, line)),
          perm(text(line, line))
    {}

    std::string_view name, attributes, uid, gid, link, id, perm;
    bool cwdPossible = false;
    bool retrPossible = false;
    CFTPFileStatus::T_enSizeType sizeType = CFTPFileStatus::stUnknown;
    long long size = -1;
    CFTPFileStatus::T_enMTimeType mtimeType = CFTPFileStatus::mtUnknown;
    std::int64_t mtime = 0;
    CFTPFileStatus::T_enIDType idType = CFTPFileStatus::idUnknown;

    // The record as Reset leaves it, with what the entry says.
    void Store(CFTPFileStatus& status) const
    {
        // Names differ from entry to entry.
        status.Name().assign(name.data(), name.size());
        status.Path().clear();
        status.CwdPossible() = cwdPossible;
        status.RetrPossible() = retrPossible;
        status.SizeType() = sizeType;
        status.SetSize64(size);
        status.MTimeType() = mtimeType;
        status.MTime() = mtime;
        setText(status.Attributes(), attributes);
        setText(status.UID(), uid);
        setText(status.GID(), gid);
        setText(status.Link(), link);
        status.IDType() = idType;
        setText(status.ID(), id);
        setText(status.Perm(), perm);
    }
};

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
    Entry entry(line);
    bool accepted = false;
    if (line != nullptr && length >= 2) {
        const char* const end = line + length;
        if (line[0] == '+')
            accepted = ParseEplf(entry, line, end);
        else if (isUnixType(line[0]))
            accepted = ParseUnixStyle(entry, line, end);
        else if (std::memchr(line, ';', length) != nullptr)
            accepted = ParseVms(entry, line, end);
        else if (line[0] >= '0' && line[0] <= '9')
            accepted = ParseMsDos(entry, line, end);
    }
    entry.Store(ftpFileStatus);
    return accepted;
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
bool CFTPListParse::ParseEplf(Entry& entry, const char* begin, const char* end) const
{
    const char* fact = begin + 1;
    for (const char* p = fact; p < end; ++p) {
        if (*p == '\t') {
            entry.name = text(p + 1, end);
            return true;
        }
        if (*p != ',')
            continue;
        if (p > fact) {
            switch (*fact) {
            case '/': entry.cwdPossible = true; break;
            case 'r': entry.retrPossible = true; break;
            case 's':
                entry.sizeType = CFTPFileStatus::stBytes;
                entry.size = sizeOf(fact + 1, p);
                break;
            case 'm':
                entry.mtimeType = CFTPFileStatus::mtUtc;
                entry.mtime = static_cast<std::int64_t>(readNumber(fact + 1, p).value +
                                                        static_cast<std::uint64_t>(m_tmBase));
                break;
            case 'i':
                entry.idType = CFTPFileStatus::idUnique;
                entry.id = text(fact + 1, p);
                break;
            default: break;
            }
        }
        fact = p + 1;
    }
    return false;
}

bool CFTPListParse::ParseUnixStyle(Entry& entry, const char* begin, const char* end)
{
    switch (*begin) {
    case '-': entry.retrPossible = true; break;
    case 'd': entry.cwdPossible = true; break;
    case 'l':
        entry.cwdPossible = true;
        entry.retrPossible = true;
        break;
    default: break;
    }

    const char* p = begin;
    const char *fb, *fe;
    if (!nextField(p, end, fb, fe))
        return false;
    entry.attributes = text(fb, fe);

    if (!nextField(p, end, fb, fe))
        return false;
    entry.link = text(fb, fe);
    const bool noOwner = fe - fb == 6 && *fb == 'f';

    if (!noOwner) {
        if (!nextField(p, end, fb, fe))
            return false;
        entry.uid = text(fb, fe);
    }

    if (!nextField(p, end, fb, fe))
        return false;
    const Number groupOrSize = readNumber(fb, fe);
    if (groupOrSize.exact) {
        entry.size = static_cast<long long>(groupOrSize.value);
    } else {
        entry.size = -1;
        entry.gid = text(fb, fe);
    }

    int month;
    for (;;) {
        if (!nextField(p, end, fb, fe))
            return false;
        month = monthIndex(fb, fe);
        if (month >= 0)
            break;
        entry.size = sizeOf(fb, fe);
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
        entry.mtimeType = CFTPFileStatus::mtServerMinute;
        entry.mtime = GuessDate(month, day) + hours * 3600 + minutes * 60 + m_tmBase;
    } else if (width < 4) {
        return false;
    } else {
        entry.mtimeType = CFTPFileStatus::mtServerDay;
        entry.mtime = dateToSeconds(dateNumber(fb, fe), month, day) + m_tmBase;
    }

    const char* name = fe + 1;
    if (name >= end)
        return false;
    entry.sizeType = CFTPFileStatus::stBytes;

    const char* nameEnd = end;
    if (*begin == 'l') {
        const char* arrow = std::search(name, end, kLinkArrow, kLinkArrow + sizeof kLinkArrow - 1);
        nameEnd = arrow;
    }
    const std::size_t indent = sizeof kNetWareIndent - 1;
    if ((begin[1] == ' ' || begin[1] == '[') && static_cast<std::size_t>(nameEnd - name) > indent &&
        std::memcmp(name, kNetWareIndent, indent) == 0)
        name += indent;
    entry.name = text(name, nameEnd);
    return true;
}

// MM-DD-YY  hh:mmAM  <DIR>|size  name
bool CFTPListParse::ParseMsDos(Entry& entry, const char* begin, const char* end) const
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
        entry.cwdPossible = true;
    } else {
        entry.sizeType = CFTPFileStatus::stBytes;
        entry.size = sizeOf(p, fieldEnd);
        entry.retrPossible = true;
    }

    p = skipBlanks(fieldEnd, end);
    if (p == end)
        return false;
    entry.name = text(p, end);
    entry.mtimeType = CFTPFileStatus::mtServerMinute;
    entry.mtime = dateToSeconds(year, month - 1, day) + hours * 3600 + minutes * 60 + m_tmBase;
    return true;
}

// NAME.EXT;version  blocks  DD-MMM-YYYY hh:mm[:ss]  ...
bool CFTPListParse::ParseVms(Entry& entry, const char* begin, const char* end) const
{
    const char* semicolon = find(begin, end, ';');
    const std::size_t nameLength = static_cast<std::size_t>(semicolon - begin);
    const std::size_t suffixLength = sizeof kVmsFolderSuffix - 1;
    if (nameLength >= 5 && std::memcmp(semicolon - suffixLength, kVmsFolderSuffix, suffixLength) == 0) {
        entry.name = text(begin, semicolon - suffixLength);
        entry.cwdPossible = true;
    } else {
        entry.name = text(begin, semicolon);
        entry.retrPossible = true;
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

    entry.mtimeType = CFTPFileStatus::mtServerMinute;
    entry.mtime = dateToSeconds(year, month, day) + hours * 3600 + minutes * 60 + m_tmBase;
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
    if (line == nullptr) {
        ftpFileStatus.Reset();
        return false;
    }
    Entry entry(line);
    const char* const end = line + length;
    MlsdType type = MlsdType::Unknown;
    long mode = -1;
    bool haveOwnerName = false, haveGroupName = false;
    const char* p = line;
    bool accepted = true;
    while (p < end && *p != ' ') {
        // The name up to its "=", then the value, both found in one pass.
        const FactEnds ends = findFactEnds(p, end);
        const char* const equals = ends.name;
        const char* const factEnd = ends.value;
        if (factEnd == end || *factEnd != ';') {
            accepted = false;
            break;
        }
        const char* const value = equals + 1;
        switch (equals == factEnd ? MlsdFact::Other : mlsdFact(p, equals)) {
        case MlsdFact::Type: type = mlsdType(value, factEnd); break;
        case MlsdFact::Size:
            entry.size = sizeOf(value, factEnd);
            entry.sizeType = entry.size < 0 ? CFTPFileStatus::stUnknown : CFTPFileStatus::stBytes;
            break;
        case MlsdFact::Modify: {
            std::int64_t seconds = 0;
            if (readMlsdTime(value, factEnd, seconds)) {
                entry.mtimeType = CFTPFileStatus::mtUtc;
                entry.mtime = seconds + m_tmBase;
            }
            break;
        }
        case MlsdFact::Perm: entry.perm = text(value, factEnd); break;
        case MlsdFact::Unique:
            entry.idType = CFTPFileStatus::idUnique;
            entry.id = text(value, factEnd);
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
            entry.uid = text(value, factEnd);
            haveOwnerName = true;
            break;
        case MlsdFact::Uid:
            if (!haveOwnerName)
                entry.uid = text(value, factEnd);
            break;
        case MlsdFact::Group:
            entry.gid = text(value, factEnd);
            haveGroupName = true;
            break;
        case MlsdFact::Gid:
            if (!haveGroupName)
                entry.gid = text(value, factEnd);
            break;
        case MlsdFact::Other: break;
        }
        p = factEnd + 1;
    }
    if (p == end || p + 1 == end)
        accepted = false;

    char typeLetter = '?';
    switch (type) {
    case MlsdType::File:
        entry.retrPossible = true;
        typeLetter = '-';
        break;
    case MlsdType::Folder:
        entry.cwdPossible = true;
        typeLetter = 'd';
        break;
    case MlsdType::ThisFolder:
    case MlsdType::ParentFolder:
        // The listed folder and its parent, under the names a LIST gives them,
        // so that IsDot finds them whatever path the server names.
        entry.cwdPossible = true;
        entry.name = type == MlsdType::ThisFolder ? std::string_view(".") : std::string_view("..");
        typeLetter = 'd';
        break;
    case MlsdType::Link:
        entry.cwdPossible = true;
        entry.retrPossible = true;
        typeLetter = 'l';
        break;
    case MlsdType::Unknown:
    case MlsdType::Other: break;
    }
    char permissions[10];
    if (mode >= 0) {
        unixPermissionText(typeLetter, static_cast<unsigned>(mode), permissions);
        entry.attributes = std::string_view(permissions, sizeof permissions);
    }
    if (accepted && entry.name.empty())
        entry.name = text(p + 1, end);
    entry.Store(ftpFileStatus);
    return accepted;
}

} // namespace nsFTP
