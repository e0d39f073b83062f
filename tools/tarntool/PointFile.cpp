// tarntool: reading ASCII point files.
#include "PointFile.h"

#include "Commands.h"
#include "Output.h"
#include "ServerText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

namespace tarntool {
namespace {

using tarntools::TarnVec3dDxf;

// Reads a text file of points line by line into groups. Each line loses its comment, is cut into
// fields, and its first three fields are converted to numbers that must be finite. Blank lines can
// close a group, and the first malformed line ends the whole read with a Failure, so no partial
// result is returned.
constexpr std::string_view kSeparators = " \t,;";
constexpr std::string_view kBlanks = " \t";
constexpr char kCommentMark = '#';

// The views point into the caller's text and are valid only while it is unchanged. Runs of
// separators count as one: "1, 2;;3" gives three fields.
std::vector<std::string_view> fields(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = text.find_first_not_of(kSeparators);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(kSeparators, start);
        result.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
    }
    return result;
}

// A coordinate, read the same way in every locale. The demo's point file
// comes from a server: the field is shown escaped.
double coordinate(std::string_view field, std::size_t lineNumber)
{
    std::string_view digits = field;
    // std::from_chars accepts a minus sign but no leading plus.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Requiring end to reach the field's end rejects "1.5x"; isfinite rejects "inf" and "nan",
    // which from_chars parses.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        throw Failure("line " + std::to_string(lineNumber) + ": '" + printable(std::string(field)) +
                      "' is not a finite number");
    return value;
}

} // namespace

PointGroups readPointFile(const std::string& path, bool splitAtBlankLines, bool keepLabels)
{
    requireRegularFile(path);
    // Cleared so that an older error is not reported as the cause.
    errno = 0;
    std::ifstream in(localPath(path), std::ios::binary);
    if (!in)
        throw Failure("cannot read " + path + ": " + systemErrorText(errno != 0 ? errno : EIO));
    PointGroups groups(1);
    std::string line;
    for (std::size_t lineNumber = 1; std::getline(in, line); ++lineNumber) {
        // Binary mode leaves the \r of CRLF line ends in place.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Tested before the comment is cut, so a line holding only a comment does not split
        // groups.
        if (line.find_first_not_of(kBlanks) == std::string::npos) {
            // Several blank lines in a row open just one new group.
            if (splitAtBlankLines && !groups.back().empty())
                groups.emplace_back();
            continue;
        }
        const std::vector<std::string_view> f = fields(std::string_view(line).substr(0, line.find(kCommentMark)));
        if (f.empty())
            continue;
        if (f.size() < 3 || f.size() > 4)
            throw Failure("line " + std::to_string(lineNumber) + ": expected x y z and an optional label, found " +
                          std::to_string(f.size()) + " fields");
        TarnVec3dDxf p;
        p.x = coordinate(f[0], lineNumber);
        p.y = coordinate(f[1], lineNumber);
        p.z = coordinate(f[2], lineNumber);
        if (f.size() == 4 && keepLabels)
            p.label = std::string(f[3]);
        groups.back().push_back(std::move(p));
    }
    if (in.bad())
        throw Failure("cannot read " + path);
    // Drops the group left open by trailing blank lines; a file without points gives an empty
    // result.
    if (groups.back().empty())
        groups.pop_back();
    return groups;
}

} // namespace tarntool
