// The listing parser on lines of every format it knows, with "now" fixed so
// that the year of dates without one is reproducible.
#include "ftp/FTPListParse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using nsFTP::CFTPFileStatus;
using nsFTP::CFTPListParse;

namespace {

// 2024-03-01 00:00 UTC.
constexpr std::int64_t kNow = 1709251200;

// Seconds since 1970 of a UTC date and time, counted by the proleptic
// Gregorian calendar (the days from 1970 as in Howard Hinnant's days_from_civil).
std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    // The year is counted from March, so January and February belong to the year before. The leap
    // day then falls at the year's very end and shifts no month that follows it.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    // Integer division rounds towards zero; taking 399 off a negative year first makes it round
    // down, so that yearOfEra stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // Months run from March = 0 to February = 11, and (153 * m + 2) / 5 gives the days before
    // month m. July is m = 4: 614 / 5 = 122, the days of March to June. With day - 1 added, 1
    // March is day 0.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    // Every fourth year adds a leap day except every hundredth. The extra one of the 400th year
    // needs no term: it is the last day of the era.
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
    // January 1970. For 2024-03-01: era 5, yearOfEra 24, dayOfEra 24 * 365 + 6 = 8766, so 730485 +
    // 8766 - 719468 = 19783 days, which times 86400 is kNow.
    const std::int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60;
}

// What a record must hold after an accepted line. The EPLF identifier has no field here and is
// checked in EplfIdentifierAndTabsInTheName.
struct Expected {
    std::string name;
    // Not simply the opposite of retr: the symbolic link expects both to be true, while devices
    // and the pipe expect both to be false.
    bool cwd;
    bool retr;
    // Tells whether the line has a size field, not whether the field was readable: "8,16" in a
    // UNIX line expects stBytes with size -1, a VMS line stUnknown with -1.
    CFTPFileStatus::T_enSizeType sizeType;
    // A plain long is enough, as the sizes in this table all fit 32 bits. Larger ones belong in
    // SizesAroundTheLimitsOfLong, where the two forms of the size may differ.
    long size;
    CFTPFileStatus::T_enMTimeType mtimeType;
    std::int64_t mtime;
    // The link column is kept as text, since it need not be a count: the NetWare rows expect
    // "[RWCEAFMS]" in it and another row the word "folder".
    std::string attributes, uid, gid, link;
};

// One listing line and its outcome. The record is compared only when accepted is true, so refused
// lines leave it as {}.
struct LineCase {
    const char* what;
    std::string line;
    bool accepted;
    Expected record;
};

constexpr auto stU = CFTPFileStatus::stUnknown;
constexpr auto stB = CFTPFileStatus::stBytes;
constexpr auto mtU = CFTPFileStatus::mtUnknown;
constexpr auto mtUtc = CFTPFileStatus::mtUtc;
// Expected where the line states a clock time. A line with only a date and a year expects mtDay,
// and the EPLF time, given in seconds, mtUtc.
constexpr auto mtMin = CFTPFileStatus::mtServerMinute;
constexpr auto mtDay = CFTPFileStatus::mtServerDay;

const std::vector<LineCase>& lineCases()
{
    // Blanks inside the lines are part of the cases, so they must not be realigned: they decide
    // where a name starts and whether it keeps leading blanks. Dates without a year depend on
    // kNow, 1 March 2024: "Mar 20" expects 2023 and "Mar  5" expects 2024. Changing kNow means
    // working out those rows again.
    static const std::vector<LineCase> cases = {
        // UNIX
        {"owner, group, time, two-word name",
         "-rw-r--r--   1 scan  survey      4096 Mar  1 12:00 site plan.pts",
         true,
         {"site plan.pts", false, true, stB, 4096, mtMin, utc(2024, 3, 1, 12, 0), "-rw-r--r--", "scan", "survey", "1"}},
        {"a date 19 days ahead of now is last year's",
         "-rw-r--r-- 1 scan survey 10 Mar 20 08:15 a",
         true,
         {"a", false, true, stB, 10, mtMin, utc(2023, 3, 20, 8, 15), "-rw-r--r--", "scan", "survey", "1"}},
        {"a date 4 days ahead of now is this year's",
         "-rw-r--r-- 1 scan survey 10 Mar  5 8:05 b",
         true,
         {"b", false, true, stB, 10, mtMin, utc(2024, 3, 5, 8, 5), "-rw-r--r--", "scan", "survey", "1"}},
        {"a year instead of a time",
         "drwxr-xr-x  12 root  wheel  512 Jul 17  1996 pub",
         true,
         {"pub", true, false, stB, 512, mtDay, utc(1996, 7, 17), "drwxr-xr-x", "root", "wheel", "12"}},
        {"a link keeps the name before the arrow",
         "lrwxrwxrwx 1 root root 7 Jan  9  2010 a -> b",
         true,
         {"a", true, true, stB, 7, mtDay, utc(2010, 1, 9), "lrwxrwxrwx", "root", "root", "1"}},
        {"no group column",
         "-r--r--r--   1 ftp   1048576 Feb 10  2021 scan.las",
         true,
         {"scan.las", false, true, stB, 1048576, mtDay, utc(2021, 2, 10), "-r--r--r--", "ftp", "", "1"}},
        {"folder word in the link column: no owner",
         "drwxr-xr-x  folder  3 Aug  2  1999 docs",
         true,
         {"docs", true, false, stB, 3, mtDay, utc(1999, 8, 2), "drwxr-xr-x", "", "", "folder"}},
        {"the last field before the month is the size",
         "crw-rw---- 1 root disk 8, 16 Jan  2  2020 sdb",
         true,
         {"sdb", false, false, stB, 16, mtDay, utc(2020, 1, 2), "crw-rw----", "root", "disk", "1"}},
        {"a size that is no number is -1",
         "brw-rw---- 1 root disk 8,16 Jan  2  2020 sdb",
         true,
         {"sdb", false, false, stB, -1, mtDay, utc(2020, 1, 2), "brw-rw----", "root", "disk", "1"}},
        {"a negative size is no size",
         "-rw-r--r-- 1 scan survey -5 Mar 20  2023 neg",
         true,
         {"neg", false, true, stB, -1, mtDay, utc(2023, 3, 20), "-rw-r--r--", "scan", "survey", "1"}},
        {"a size past 64 bits is no size",
         "-rw-r--r-- 1 scan survey 99999999999999999999 Mar 20  2023 huge",
         true,
         {"huge", false, true, stB, -1, mtDay, utc(2023, 3, 20), "-rw-r--r--", "scan", "survey", "1"}},
        {"blanks after the first belong to the name",
         "prw-r--r-- 1 a b 0 Mar  1 00:30   fifo ",
         true,
         {"  fifo ", false, false, stB, 0, mtMin, utc(2024, 3, 1, 0, 30), "prw-r--r--", "a", "b", "1"}},
        {"NetWare: three blanks before the name go",
         "d [RWCEAFMS] admin        512 Feb  3 09:41    login",
         true,
         {"login", true, false, stB, 512, mtMin, utc(2024, 2, 3, 9, 41), "d", "admin", "", "[RWCEAFMS]"}},
        {"NetWare: a name of three blanks stays",
         "- [RWCEAFMS] admin        512 Feb  3 09:41    ",
         true,
         {"   ", false, true, stB, 512, mtMin, utc(2024, 2, 3, 9, 41), "-", "admin", "", "[RWCEAFMS]"}},
        {"not NetWare: the blanks stay",
         "-rw-r--r-- 1 a b 5 Feb  3 09:41    x",
         true,
         {"   x", false, true, stB, 5, mtMin, utc(2024, 2, 3, 9, 41), "-rw-r--r--", "a", "b", "1"}},
        {"no month name", "-rw-r--r-- 1 a b 5 2024-02-03 09:41 x", false, {}},
        {"year field with nothing behind it", "-rw-r--r-- 1 a b 5 Feb  3  2001", false, {}},
        {"time field shorter than 4 characters", "-rw-r--r-- 1 a b 5 Feb  3 9:4 x", false, {}},
        {"a total line", "total 1234", false, {}},
        // EPLF
        {"EPLF: four facts with a closing comma",
         "+i8388621.48594,m825718503,/,s42,\tincoming",
         true,
         {"incoming", true, false, stB, 42, mtUtc, 825718503, "", "", "", ""}},
        {"EPLF: the fact before the TAB without comma is not read",
         "+r,m825718503,s42\tfile",
         true,
         {"file", false, true, stU, -1, mtUtc, 825718503, "", "", "", ""}},
        {"EPLF: a size that is no number",
         "+s4k,r,\tfile",
         true,
         {"file", false, true, stB, -1, mtU, 0, "", "", "", ""}},
        {"EPLF: no TAB", "+r,s42,", false, {}},
        // MS-DOS
        {"MS-DOS: PM",
         "12-25-20  10:00PM                 2048 notes.txt",
         true,
         {"notes.txt", false, true, stB, 2048, mtMin, utc(2020, 12, 25, 22, 0), "", "", "", ""}},
        {"MS-DOS: 12 AM is midnight",
         "12-25-20  12:05AM                 2048 early.txt",
         true,
         {"early.txt", false, true, stB, 2048, mtMin, utc(2020, 12, 25, 0, 5), "", "", "", ""}},
        {"MS-DOS: 12 PM is noon",
         "06-01-21  12:40PM                    1 noon",
         true,
         {"noon", false, true, stB, 1, mtMin, utc(2021, 6, 1, 12, 40), "", "", "", ""}},
        {"MS-DOS: year 49 is 2049",
         "01-31-49  01:00AM       <DIR>          future dir",
         true,
         {"future dir", true, false, stU, -1, mtMin, utc(2049, 1, 31, 1, 0), "", "", "", ""}},
        {"MS-DOS: year 50 is 1950",
         "01-31-50  01:00AM                    0 old",
         true,
         {"old", false, true, stB, 0, mtMin, utc(1950, 1, 31, 1, 0), "", "", "", ""}},
        {"MS-DOS: a 24-hour clock has no A or P", "01-31-21  17:00       <DIR>          x", false, {}},
        {"MS-DOS: the line ends before the name", "01-31-21  05:00PM       <DIR>   ", false, {}},
        // VMS
        {"VMS: a folder",
         "CORE.DIR;1        1/3     14-MAR-2019 10:20:30  [SCAN,OWNER]  (RWE,RWE,RE,)",
         true,
         {"CORE", true, false, stU, -1, mtMin, utc(2019, 3, 14, 10, 20), "", "", "", ""}},
        {"VMS: a file, month in lower case",
         "00README.TXT;1   12/15    3-jan-2001 23:59  [SCAN]",
         true,
         {"00README.TXT", false, true, stU, -1, mtMin, utc(2001, 1, 3, 23, 59), "", "", "", ""}},
        {"VMS: no month name", "A.TXT;1  1/3  14-13-2019 10:20:30", false, {}},
        {"VMS: the line ends before the minutes", "LONGNAME.LOG;12", false, {}},
        // none
        {"shorter than two characters", "-", false, {}},
        {"no format", "Directory DISK$SCAN:[DATA]", false, {}},
    };
    return cases;
}

} // namespace

TEST(ListingParseTest, LinesOfEveryFormat)
{
    for (const LineCase& c : lineCases()) {
        // Adds the row's description to each failure message below, as all rows run through the
        // same checks.
        SCOPED_TRACE(c.what);
        // With a time base of 0 the expected times are exactly what utc() returns, with no offset
        // to allow for.
        CFTPListParse parser(kNow, 0);
        CFTPFileStatus status;
        // No listing line states a path, so this value can only vanish if Parse clears the record.
        // The check for an empty path further down relies on it.
        status.Path() = "left over";
        const bool accepted = parser.Parse(status, c.line);
        // A wrong verdict ends the whole test, and the rows after it do not run. The field checks
        // that follow report a mismatch and carry on.
        ASSERT_EQ(accepted, c.accepted) << c.line;
        if (!accepted)
            continue;
        const Expected& e = c.record;
        EXPECT_EQ(status.Name(), e.name);
        EXPECT_EQ(status.Path(), "");
        EXPECT_EQ(status.IsCwdPossible(), e.cwd);
        EXPECT_EQ(status.IsRetrPossible(), e.retr);
        EXPECT_EQ(status.SizeType(), e.sizeType);
        EXPECT_EQ(status.Size(), e.size);
        EXPECT_EQ(status.Size64(), e.size);
        EXPECT_EQ(status.MTimeType(), e.mtimeType);
        EXPECT_EQ(status.MTime(), e.mtime);
        EXPECT_EQ(status.Attributes(), e.attributes);
        EXPECT_EQ(status.UID(), e.uid);
        EXPECT_EQ(status.GID(), e.gid);
        EXPECT_EQ(status.Link(), e.link);
    }
}

// Sizes at the edges of 32 and 64 bits, in every format that states a size:
// the 64-bit form holds them whole on every system; the long form gives
// LONG_MAX for one that does not fit (where long has 32 bits: Windows); a
// number past 2^63 - 1 is no size, never a wrapped one.
TEST(ListingParseTest, SizesAroundTheLimitsOfLong)
{
    constexpr bool kLong32 = sizeof(long) == 4;
    constexpr long long kNone = -1;
    // Some sizes would turn into a plausible small number if they wrapped: 4294967301 is 2^32 + 5,
    // 18446744073709551621 is 2^64 + 5 and the longest is 2^128 + 5, so each would read as 5. The
    // column sizeWithLong32 is used only where long has 32 bits.
    const struct {
        const char* text;
        long long size64;
        long sizeWithLong32;
    } sizes[] = {
        {"2147483647", 2147483647LL, 2147483647L},
        {"2147483648", 2147483648LL, 2147483647L},
        {"4294967301", 4294967301LL, 2147483647L},
        {"5368709120", 5368709120LL, 2147483647L},
        {"9223372036854775807", 9223372036854775807LL, 2147483647L},
        {"9223372036854775808", kNone, -1},
        {"18446744073709551621", kNone, -1},
        {"340282366920938463463374607431768211461", kNone, -1},
    };
    // Each line with @ where the size goes; how the format marks a size it
    // cannot read.
    const struct {
        const char* format;
        // Needs exactly one @: only the first is replaced, and without any, replace() throws
        // std::out_of_range.
        const char* line;
        // Picks the method: ParseMlsd for lines made of MLSD facts, Parse for the other formats.
        bool mlsd;
        // UNIX, EPLF and MS-DOS lines keep stBytes with a size of -1, while an MLSD record stays
        // at stUnknown.
        CFTPFileStatus::T_enSizeType typeWithoutSize;
    } formats[] = {
        {"UNIX", "-rw-r--r-- 1 scan survey @ Mar 20  2023 big.e57", false, stB},
        {"EPLF", "+r,s@,\tbig.e57", false, stB},
        {"MS-DOS", "03-20-23  10:15AM  @ big.e57", false, stB},
        {"MLSD size", "type=file;size=@; big.e57", true, stU},
        {"MLSD sizd", "type=file;Sizd=@; big.e57", true, stU},
    };
    // Each format meets each size. An unreadable size must not cost the entry, so the line has to
    // be accepted and the name found in every combination.
    for (const auto& f : formats) {
        for (const auto& z : sizes) {
            std::string line = f.line;
            line.replace(line.find('@'), 1, z.text);
            SCOPED_TRACE(std::string(f.format) + ": " + line);
            CFTPListParse parser(kNow, 0);
            CFTPFileStatus status;
            ASSERT_TRUE(f.mlsd ? parser.ParseMlsd(status, line) : parser.Parse(status, line));
            EXPECT_EQ(status.Name(), "big.e57");
            EXPECT_EQ(status.Size64(), z.size64);
            // Where long has 64 bits both forms must agree. With 32 bits 2147483648 becomes
            // 2147483647, while a size that could not be read is -1 in either case.
            EXPECT_EQ(static_cast<long long>(status.Size()), kLong32 ? z.sizeWithLong32 : z.size64);
            EXPECT_EQ(status.SizeType(), z.size64 == kNone ? f.typeWithoutSize : stB);
        }
    }
}

// A UNIX line without a group column: a large size in the fourth field is
// still the size, not taken for a group name.
TEST(ListingParseTest, LargeSizeWithoutAGroupColumn)
{
    // The fourth field is the size if it reads as a number and the group if it does not. In the
    // last row it goes to GID, which leaves no size, yet the type is still stBytes.
    const struct {
        const char* line;
        long long size64;
        const char* gid;
    } cases[] = {
        {"-r--r--r--   1 ftp   2147483648 Feb 10  2021 scan.las", 2147483648LL, ""},
        {"-r--r--r--   1 ftp   4294967301 Feb 10  2021 scan.las", 4294967301LL, ""},
        // Past 63 bits the field is no number, and so the group.
        {"-r--r--r--   1 ftp   18446744073709551621 Feb 10  2021 scan.las", -1, "18446744073709551621"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CFTPListParse parser(kNow, 0);
        CFTPFileStatus status;
        ASSERT_TRUE(parser.Parse(status, c.line));
        EXPECT_EQ(status.Name(), "scan.las");
        EXPECT_EQ(status.UID(), "ftp");
        EXPECT_EQ(status.GID(), c.gid);
        EXPECT_EQ(status.Size64(), c.size64);
        EXPECT_EQ(status.SizeType(), stB);
    }
}

TEST(ListingParseTest, EplfIdentifierAndTabsInTheName)
{
    CFTPListParse parser(kNow, 0);
    CFTPFileStatus status;
    // Between the identifier and "r" stand an empty fact and the unknown "x9"; neither may stop
    // the parser from reaching "r". The first TAB ends the facts, and the second is part of the
    // name.
    ASSERT_TRUE(parser.Parse(status, "+i8388621.29609,,x9,r,\tname\twith tab"));
    EXPECT_EQ(status.IDType(), CFTPFileStatus::idUnique);
    EXPECT_EQ(status.ID(), "8388621.29609");
    EXPECT_EQ(status.Name(), "name\twith tab");
    EXPECT_TRUE(status.IsRetrPossible());
}

TEST(ListingParseTest, TimeBaseIsAddedToEveryComputedTime)
{
    // One hour, passed as the parser's second argument. It also shifts the EPLF time, although
    // that is already in seconds since 1970: 825718503 becomes 825722103.
    const std::int64_t base = 3600;
    const struct {
        const char* line;
        std::int64_t mtime;
    } cases[] = {
        {"+m825718503,\tx", 825718503 + base},
        {"-rw-r--r-- 1 a b 5 Mar  1 12:00 x", utc(2024, 3, 1, 12, 0) + base},
        {"-rw-r--r-- 1 a b 5 Mar  1  2001 x", utc(2001, 3, 1) + base},
        {"03-01-01  12:00PM  5 x", utc(2001, 3, 1, 12, 0) + base},
        {"X.TXT;1 1/3 01-MAR-2001 12:00", utc(2001, 3, 1, 12, 0) + base},
    };
    for (const auto& c : cases) {
        CFTPListParse parser(kNow, base);
        CFTPFileStatus status;
        ASSERT_TRUE(parser.Parse(status, c.line)) << c.line;
        EXPECT_EQ(status.MTime(), c.mtime) << c.line;
    }
}

TEST(ListingParseTest, YearIsGuessedFromTheClockWithoutAFixedNow)
{
    // Built without arguments, so the result depends on the day the test runs. The checks
    // therefore give a range instead of a fixed time.
    CFTPListParse parser;
    CFTPFileStatus status;
    ASSERT_TRUE(parser.Parse(status, "-rw-r--r-- 1 a b 5 Jan  1 00:00 x"));
    // On 20 December, 1 January of the same year lies more than 350 days back, so the first check
    // holds only if the parser chose the next year, 12 days ahead. On 1 March the current year's
    // date is about 60 days old and passes.
    const std::time_t now = std::time(nullptr);
    // The date lies less than 350 days before now, or after it, and no more than a year ahead.
    EXPECT_LT(now - status.MTime(), 350 * 86400);
    EXPECT_LT(status.MTime() - now, 366 * 86400);
}

TEST(ListingParseTest, ReadsOnlyTheGivenCharacters)
{
    // The same bytes continue behind the given length; none of them may show.
    const std::string text = "-rw-r--r-- 1 a b 5 Mar  1 12:00 name-and-more";
    // Ends the line right after "name"; the buffer goes on, so reading too far would show up as a
    // longer name.
    const std::size_t length = text.find("-and-more");
    CFTPListParse parser(kNow, 0);
    CFTPFileStatus status;
    ASSERT_TRUE(parser.Parse(status, text.data(), length));
    EXPECT_EQ(status.Name(), "name");

    // A line cut inside its time field has no name.
    EXPECT_FALSE(parser.Parse(status, text.data(), text.find("12:00") + 5));
    // A null pointer is refused even though the length claims ten characters.
    EXPECT_FALSE(parser.Parse(status, nullptr, 10));
}

TEST(ListingParseTest, ParseResetsTheRecordFirst)
{
    CFTPListParse parser(kNow, 0);
    CFTPFileStatus status;
    // Fills the fields that the next line says nothing about: identifier "7", the folder flag and
    // size 5.
    ASSERT_TRUE(parser.Parse(status, "+i7,/,s5,\tdir"));
    // Reuses the same record on purpose. A VMS file line gives neither an identifier nor a size,
    // so anything other than the initial values below would come from the line before.
    ASSERT_TRUE(parser.Parse(status, "00README.TXT;1 1/3 01-MAR-2001 12:00"));
    EXPECT_EQ(status.ID(), "");
    EXPECT_EQ(status.IDType(), CFTPFileStatus::idUnknown);
    EXPECT_FALSE(status.IsCwdPossible());
    EXPECT_EQ(status.SizeType(), CFTPFileStatus::stUnknown);
    EXPECT_EQ(status.Size(), -1);
}
