// Lines of machine-readable listings (MLSD, and the entry line of MLST) into
// records: facts in any order and case, unknown facts, hostile and malformed
// lines, and names holding blanks and semicolons.
#include "ftp/FTPListParse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using nsFTP::CFTPFileStatus;
using nsFTP::CFTPListParse;

namespace {

// Computes the expected times through the C library instead of the parser under test. Both
// platform calls read the fields as UTC, whereas mktime would apply the local time zone. The
// fields count years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
std::int64_t utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
#ifdef _WIN32
    return _mkgmtime(&t);
#else
    return timegm(&t);
#endif
}

// A size beyond 32 bits, with its text.
constexpr long long kLargeSize = 5368709120LL;
// Must spell the same number as kLargeSize: the table puts this text into the line and expects the
// constant in the record.
const char* const kLargeSizeText = "5368709120";

// What an accepted line must yield. The table fills the members by position, so their order here
// is part of every row. An unknown size is expected as -1 and an unknown time as 0, each with its
// type set to unknown.
struct Record {
    std::string name;
    // Whether the entry can be entered and whether it can be retrieved. A folder allows the first,
    // a file the second, a UNIX link both since its destination is open, and a line without a type
    // neither.
    bool cwd, retr;
    CFTPFileStatus::T_enSizeType sizeType;
    long long size;
    CFTPFileStatus::T_enMTimeType mtimeType;
    std::int64_t mtime;
    // The attributes are the ten characters of a UNIX listing, put together from the type and the
    // mode: type=dir with mode 755 gives drwxr-xr-x. They stay empty when the mode is absent or
    // unusable.
    std::string attributes, uid, gid, perm;
    CFTPFileStatus::T_enIDType idType;
    std::string id;
};

// For a line that must be rejected the record is left empty and is not looked at.
struct MlsdCase {
    const char* what;
    std::string line;
    bool accepted;
    Record record;
};

// Short names that keep the rows of the table below readable.
constexpr auto stU = CFTPFileStatus::stUnknown;
constexpr auto stB = CFTPFileStatus::stBytes;
constexpr auto mtU = CFTPFileStatus::mtUnknown;
constexpr auto mtUtc = CFTPFileStatus::mtUtc;
constexpr auto idU = CFTPFileStatus::idUnknown;
constexpr auto idQ = CFTPFileStatus::idUnique;

// Built at the first call and kept until the program ends, so the returned reference stays good.
const std::vector<MlsdCase>& mlsdCases()
{
    // One blank separates facts and name, and further blanks belong to the name: "size=1;  two"
    // gives a name that starts with a blank. The types cdir and pdir yield "." and ".." whatever
    // path the line gives. In mode 07755 the leading 7 sets both set-id bits and the sticky bit,
    // hence drwsr-sr-t; in 6644 execute is missing, so the set-id letters are capitals. A bad
    // value costs only its own fact, while a broken line structure rejects the line.
    static const std::vector<MlsdCase> cases = {
        {"a file with every fact",
         std::string("type=file;size=") + kLargeSizeText +
             ";modify=20240301123456;perm=adfrw;unique=803U1F;UNIX.mode=0644;UNIX.owner=scan;UNIX.group=survey; site "
             "4.e57",
         true,
         {"site 4.e57", false, true, stB, kLargeSize, mtUtc, utc(2024, 3, 1, 12, 34, 56), "-rw-r--r--", "scan",
          "survey", "adfrw", idQ, "803U1F"}},
        {"facts in another order and case",
         "UNIX.MODE=755;Perm=flcdmpe;Modify=19991231235959.123;Type=DIR; pub",
         true,
         {"pub", true, false, stU, -1, mtUtc, utc(1999, 12, 31, 23, 59, 59), "drwxr-xr-x", "", "", "flcdmpe", idU, ""}},
        {"unknown facts and a fact without '=' are passed over",
         "x.frob=1;lang=en;nonsense;size=7;type=file; a",
         true,
         {"a", false, true, stB, 7, mtU, 0, "", "", "", "", idU, ""}},
        {"blanks and semicolons belong to the name",
         "type=file;size=1;  two  blanks;and=semi; ",
         true,
         {" two  blanks;and=semi; ", false, true, stB, 1, mtU, 0, "", "", "", "", idU, ""}},
        {"the folder itself and its parent",
         "type=cdir;modify=20200101000000; /pub/scans",
         true,
         {".", true, false, stU, -1, mtUtc, utc(2020, 1, 1, 0, 0, 0), "", "", "", "", idU, ""}},
        {"the parent folder", "Type=PDir; /pub", true, {"..", true, false, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a link of a UNIX server",
         "type=OS.unix=slink:/srv/real;UNIX.mode=0777; latest",
         true,
         {"latest", true, true, stU, -1, mtU, 0, "lrwxrwxrwx", "", "", "", idU, ""}},
        {"another system's type: neither entered nor retrieved",
         "type=OS.vms=device; DKA0",
         true,
         {"DKA0", false, false, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"set-id and sticky bits",
         "type=dir;unix.mode=07755; tmp",
         true,
         {"tmp", true, false, stU, -1, mtU, 0, "drwsr-sr-t", "", "", "", idU, ""}},
        {"set-id bits without execute",
         "type=file;unix.mode=6644; odd",
         true,
         {"odd", false, true, stU, -1, mtU, 0, "-rwSr-Sr--", "", "", "", idU, ""}},
        {"numeric owner only when no name is given",
         "unix.uid=1000;unix.owner=scan;unix.gid=50; f",
         true,
         {"f", false, false, stU, -1, mtU, 0, "", "scan", "50", "", idU, ""}},
        {"a directory size",
         "type=dir;sizd=4096; d",
         true,
         {"d", true, false, stB, 4096, mtU, 0, "", "", "", "", idU, ""}},
        {"no facts at all", " bare", true, {"bare", false, false, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        // Values that are no values: the fact is dropped, the line stays.
        {"a size that is no number",
         "type=file;size=12k; s",
         true,
         {"s", false, true, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a negative size", "type=file;size=-5; s", true, {"s", false, true, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a size past 64 bits",
         "type=file;size=99999999999999999999; s",
         true,
         {"s", false, true, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a date that does not exist",
         "modify=20230229120000; s",
         true,
         {"s", false, false, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a leap day that does",
         "modify=20240229120000; s",
         true,
         {"s", false, false, stU, -1, mtUtc, utc(2024, 2, 29, 12, 0, 0), "", "", "", "", idU, ""}},
        {"a time of too few digits",
         "modify=202403011234; s",
         true,
         {"s", false, false, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a fraction of many digits",
         "modify=20240301123456." + std::string(60, '6') + "; s",
         true,
         {"s", false, false, stU, -1, mtUtc, utc(2024, 3, 1, 12, 34, 56), "", "", "", "", idU, ""}},
        {"a time with a bad fraction",
         "modify=20240301123456.; s",
         true,
         {"s", false, false, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"hour 24", "modify=20240301240000; s", true, {"s", false, false, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a mode in Python's octal text (pyftpdlib)",
         "type=file;unix.mode=0o644; p",
         true,
         {"p", false, true, stU, -1, mtU, 0, "-rw-r--r--", "", "", "", idU, ""}},
        {"a Python prefix without digits",
         "type=file;unix.mode=0o; p",
         true,
         {"p", false, true, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a mode that is not octal",
         "type=file;unix.mode=0689; s",
         true,
         {"s", false, true, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a mode of many digits",
         "type=file;unix.mode=" + std::string(40, '7') + "; s",
         true,
         {"s", false, true, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        {"a mode too large",
         "type=file;unix.mode=17777; s",
         true,
         {"s", false, true, stU, -1, mtU, 0, "", "", "", "", idU, ""}},
        // Lines that are no MLSD lines.
        {"a LIST line", "-rw-r--r-- 1 scan survey 4096 Mar  1 12:00 a", false, {}},
        {"a fact cut off by a blank", "type=file;size=1 name", false, {}},
        {"facts without a name", "type=file;size=1;", false, {}},
        {"facts, a blank, and no name", "type=file;size=1; ", false, {}},
        {"empty", "", false, {}},
    };
    return cases;
}

} // namespace

// Runs each row through a new parser and record, so no case depends on an earlier one.
TEST(MlsdParseTest, LinesOfMachineReadableListings)
{
    for (const MlsdCase& c : mlsdCases()) {
        SCOPED_TRACE(c.what);
        const CFTPListParse parser(0, 0);
        CFTPFileStatus status;
        // Filled beforehand to prove that parsing clears what an earlier use left: the path must
        // come back empty, and the permissions must be those of the line or empty.
        status.Path() = "left over";
        status.Perm() = "left over";
        // A wrong verdict ends the test, as the fields would mean nothing after it.
        ASSERT_EQ(parser.ParseMlsd(status, c.line), c.accepted);
        if (!c.accepted)
            continue;
        const Record& r = c.record;
        EXPECT_EQ(status.Name(), r.name);
        EXPECT_EQ(status.Path(), "");
        EXPECT_EQ(status.IsCwdPossible(), r.cwd);
        EXPECT_EQ(status.IsRetrPossible(), r.retr);
        EXPECT_EQ(status.SizeType(), r.sizeType);
        EXPECT_EQ(status.Size64(), r.size);
        // The long form of sizes past 32 bits: ListingParseTest.SizesAroundTheLimitsOfLong.
        if (r.size <= 2147483647LL) {
            // An unknown size of -1 passes the condition as well, so this form must report -1 too.
            EXPECT_EQ(status.Size(), r.size);
        }
        EXPECT_EQ(status.MTimeType(), r.mtimeType);
        EXPECT_EQ(status.MTime(), r.mtime);
        EXPECT_EQ(status.Attributes(), r.attributes);
        EXPECT_EQ(status.UID(), r.uid);
        EXPECT_EQ(status.GID(), r.gid);
        EXPECT_EQ(status.Perm(), r.perm);
        EXPECT_EQ(status.IDType(), r.idType);
        EXPECT_EQ(status.ID(), r.id);
        // Stays empty even for the link row, whose type fact names /srv/real: the destination is
        // not taken over.
        EXPECT_EQ(status.Link(), "");
    }
}

TEST(MlsdParseTest, TimeBaseIsAddedToTheUtcTime)
{
    // The second argument is a number of seconds added to each time. The line says two hours after
    // the epoch, 7200, and 7200 - 7200 gives the expected 0.
    const CFTPListParse parser(0, -7200);
    CFTPFileStatus status;
    ASSERT_TRUE(parser.ParseMlsd(status, "modify=19700101020000; x"));
    EXPECT_EQ(status.MTime(), 0);
}

// The line is read within its length only: what follows in memory never
// completes a fact or a name.
TEST(MlsdParseTest, ReadsOnlyTheGivenCharacters)
{
    const std::string text = "type=file;size=42; name and more";
    const CFTPListParse parser(0, 0);
    CFTPFileStatus status;
    // The length ends right after "name", 23 characters in, though the text goes on. Reading
    // further would give "name and more".
    ASSERT_TRUE(parser.ParseMlsd(status, text.data(), text.find(" and")));
    EXPECT_EQ(status.Name(), "name");
    // Cuts the line after "size=", inside a fact that has no semicolon yet, so it is rejected
    // although the rest stands right behind it in memory.
    EXPECT_FALSE(parser.ParseMlsd(status, text.data(), text.find("42")));
    // A null pointer with length 0 is treated like an empty line.
    EXPECT_FALSE(parser.ParseMlsd(status, nullptr, 0));
}

// Differing permissions alone must make two records unequal, and Reset() must clear them, or the
// second comparison would fail.
TEST(MlsdParseTest, PermTakesPartInEquality)
{
    CFTPFileStatus a, b;
    a.Perm() = "r";
    EXPECT_NE(a, b);
    a.Reset();
    EXPECT_EQ(a, b);
}

// A machine-readable time counts days as a dated UNIX line does, in every
// month of years across the calendar's turns (leap centuries, year 0, 9999).
TEST(MlsdParseTest, DatesCountAsInDatedUnixLines)
{
    // Uses the parser for dated UNIX lines as the yardstick: the same day is written in both
    // formats and the results must agree. Eighteen years, twelve months and three days each make
    // 648 dates.
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int lastDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Without a time offset both formats are read as UTC, so the two results can be compared
    // directly.
    CFTPListParse parser(0, 0);
    CFTPFileStatus status;
    for (const int year : {0, 1, 4, 99, 100, 399, 400, 1600, 1899, 1900, 1969, 1970, 2000, 2023, 2024, 2100, 2400, 9999}) {
        // The Gregorian rule, applied to early years as well: 400 and 2000 have a 29 February,
        // 100, 1900 and 2100 do not.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        for (int month = 1; month <= 12; ++month) {
            const int last = lastDays[month - 1] + (month == 2 && leap ? 1 : 0);
            // The last day of a month is where a wrong month length or leap rule shows first; the
            // 1st shows an error carried over from the month before.
            for (const int day : {1, 15, last}) {
                char unixLine[64], mlsdTime[32];
                // The year is padded to four digits, so year 0 is written 0000 and year 99 as
                // 0099.
                std::snprintf(unixLine, sizeof unixLine, "-rw-r--r-- 1 a b 1 %s %d %04d x", months[month - 1], day,
                              year);
                std::snprintf(mlsdTime, sizeof mlsdTime, "%04d%02d%02d235958", year, month, day);
                ASSERT_TRUE(parser.Parse(status, unixLine)) << unixLine;
                std::int64_t seconds = 0;
                // Called without a parser object, on the bare 14 digits of the time.
                ASSERT_TRUE(CFTPListParse::ParseMlsdTime(mlsdTime, 14, seconds)) << mlsdTime;
                // The UNIX line gives only a day, so its time is midnight; the other text says
                // 23:59:58, which is 86398 seconds later.
                EXPECT_EQ(seconds, status.MTime() + 23 * 3600 + 59 * 60 + 58) << mlsdTime;
            }
        }
    }
}

// Facts of every length up to past two machine words, at every offset and of
// any bytes: each one ends at its own ";" and no further.
TEST(MlsdParseTest, FactsOfEveryLengthEndAtTheirSemicolon)
{
    // Parser and record are shared by all rounds, so a value left from the round before would show
    // up as a wrong ID or name.
    const CFTPListParse parser(0, 0);
    CFTPFileStatus status;
    // Values of any bytes, UTF-8 and others beyond ASCII among them.
    const auto bytes = [](std::size_t length) {
        // Holds neither a semicolon nor a blank, as either would end the value early. Some bytes
        // come close on purpose: 0x3A is one below the semicolon, 0xBB differs from it only in the
        // top bit, and 0x1F is one below the blank.
        const char cycle[] = {'v', '\xC3', '\xA9', '\x80', '\xFF', '\x3A', '\x1F', '\xBB'};
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(cycle[i % sizeof cycle]);
        return text;
    };
    // Lengths run to 18, past the 16 bytes of two 64-bit words, so a semicolon falls at every
    // place within a word. Growing the first fact by one character also shifts all that follow.
    for (std::size_t nameLength = 1; nameLength <= 18; ++nameLength) {
        for (std::size_t valueLength = 0; valueLength <= 18; ++valueLength) {
            const std::string unknown = std::string(nameLength, 'x') + "=" + bytes(valueLength) + ";";
            // The leading letter keeps the ID from being empty when the value length is 0.
            const std::string id = "i" + bytes(valueLength);
            // With a name length of 1 and a value length of 0 this is "x=;unique=i;perm=r; n". The
            // unknown fact comes first, so the known ones are found only if it ends at the right
            // place.
            const std::string line = unknown + "unique=" + id + ";perm=r; n" + std::string(valueLength, 'm');
            SCOPED_TRACE(line);
            ASSERT_TRUE(parser.ParseMlsd(status, line));
            EXPECT_EQ(status.ID(), id);
            EXPECT_EQ(status.Perm(), "r");
            EXPECT_EQ(status.Name(), "n" + std::string(valueLength, 'm'));
            // Without the ";" of the last fact the line is no listing line.
            EXPECT_FALSE(parser.ParseMlsd(status, unknown + "unique=" + id + " n"));
            // A blank inside a value ends the facts early.
            EXPECT_FALSE(parser.ParseMlsd(status, std::string(nameLength, 'x') + "=v v;perm=r; n"));
        }
    }
}
