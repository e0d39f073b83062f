// The directory-listing parser: one listing line (EPLF, UNIX "ls -l" with its
// link, NetWare and no-group variants, MS-DOS "dir", VMS) into a record, and
// one line of a machine-readable listing (MLSD, or the entry of an MLST reply).
// Internal to the library, not exported: the test suite, the fuzz target and
// the benchmark drive it through the library's static objects.
#pragma once

#include <tarntools/ftp/FTPFileStatus.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace nsFTP {

// One parser serves one listing: the current year for dates without a year is
// taken once, when first needed. Never throws for bad input; reads only the
// characters of the line it is given. Sizes are read in 64 bits on every
// system (the record's Size64); a negative size, or one past 2^63 - 1, is none.
class CFTPListParse
{
public:
    // Times counted as UTC (time base 0); "now" comes from the system clock.
    CFTPListParse();
    // For reproducible year guesses: "now" fixed (seconds since 1970 UTC), and
    // timeBase added to every time the parser computes.
    CFTPListParse(std::int64_t now, std::int64_t timeBase);

    // Resets the record, then fills it from the line; false when no format
    // accepts the line (the record's content is then unspecified).
    bool Parse(CFTPFileStatus& ftpFileStatus, const std::string& strLineToParse);
    bool Parse(CFTPFileStatus& ftpFileStatus, const char* line, std::size_t length);

    // Resets the record, then fills it from an MLSD line ("facts; name"; an
    // MLST entry line without its leading blank): type, size, modify (UTC,
    // exact to the second, plus the time base), perm, unique, and the UNIX
    // owner, group and mode (the mode as the permission text of a UNIX
    // listing). The folder itself and its parent (cdir, pdir) are named "."
    // and "..". False when the line is not of that form or names nothing.
    bool ParseMlsd(CFTPFileStatus& ftpFileStatus, const std::string& strLineToParse) const;
    bool ParseMlsd(CFTPFileStatus& ftpFileStatus, const char* line, std::size_t length) const;

    // A time of a machine-readable listing or an MDTM reply, "YYYYMMDDHHMMSS"
    // with an optional ".fraction" (dropped), as seconds since 1970 UTC
    // without the time base; false for any other text or a date that does not exist.
    static bool ParseMlsdTime(const char* text, std::size_t length, std::int64_t& seconds);

private:
    bool ParseEplf(CFTPFileStatus& status, const char* begin, const char* end) const;
    bool ParseUnixStyle(CFTPFileStatus& status, const char* begin, const char* end);
    bool ParseMsDos(CFTPFileStatus& status, const char* begin, const char* end) const;
    bool ParseVms(CFTPFileStatus& status, const char* begin, const char* end) const;

    // Seconds since 1970 of the start of a day given without a year, in the
    // year it most likely belongs to.
    std::int64_t GuessDate(int month, std::int64_t day);

    std::int64_t m_tmBase; // seconds added to every computed time
    std::int64_t m_now;    // -1 until first needed when read from the clock
    bool m_fNowFromClock;
    std::int64_t m_nCurrentYear; // -1 until first needed
    // Days since 1970 of the first of each month of last year and this year,
    // the years nearly every guess ends in; set with the current year.
    std::int64_t m_monthStarts[2][12];
};

} // namespace nsFTP
