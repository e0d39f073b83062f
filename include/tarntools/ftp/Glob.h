// Shell-style patterns for the names of a remote tree ("*.ptx", "scans/**/raw"):
// the include and exclude lists of a mirror, the glob of a download of several
// files. The library's own matcher, so that a pattern means the same on every
// system (the C library's fnmatch differs between systems and Windows has none).
#pragma once

#include <tarntools/Export.h>

#include <string>
#include <utility>
#include <vector>

namespace nsFTP {

// A pattern is compiled once and matched against many names. Names and
// patterns are UTF-8 bytes; '?' and a bracket take one whole character, so an
// umlaut counts once. The syntax:
//   *       any characters within one path element (never '/')
//   **      as a whole element ("**/", "/**", "a/**/b"): any number of elements,
//           none included; elsewhere it is any characters, '/' included
//   ?       one character other than '/'
//   [abc] [a-z] [!a-z] [^a-z]   one character of the set (or not of it), never '/'
//   \c      the character c itself
// Every other character stands for itself, case counts. A '[' without its ']'
// is an ordinary character. Matching takes time in proportion to the pattern's
// length times the name's and memory in proportion to the pattern's, whatever
// the name, so a hostile listing cannot make it slow or deep.
class TARNTOOLS_API CGlob
{
public:
    explicit CGlob(const std::string& pattern);

    // The whole name matches the whole pattern.
    bool Matches(const std::string& name) const;

    const std::string& Pattern() const { return m_pattern; }

private:
    struct Token {
        enum Kind { Literal, AnyOne, Set, Star, AnyDepth } kind = Literal;
        char32_t character = 0;                            // Literal
        bool negated = false;                              // Set
        std::vector<std::pair<char32_t, char32_t>> ranges; // Set: first..last, both included
        bool wholeElements = false;                        // AnyDepth of "**/": may skip its '/' as well
    };

    std::string m_pattern;
    std::vector<Token> m_tokens;
};

} // namespace nsFTP
