// The pattern matcher of remote names: the pattern becomes a list of tokens,
// and a name is matched by running all positions of that list at once (each
// character of the name moves every live position), so no input backtracks.
#include <tarntools/ftp/Glob.h>

#include "Utf8Character.h"

#include <cstddef>

namespace nsFTP {

CGlob::CGlob(const std::string& pattern) : m_pattern(pattern)
{
    std::size_t i = 0;
    while (i < pattern.size()) {
        const std::size_t start = i;
        const char32_t c = nextUtf8Character(pattern, i);
        Token token;
        if (c == '\\' && i < pattern.size()) {
            token.character = nextUtf8Character(pattern, i);
        } else if (c == '?') {
            token.kind = Token::AnyOne;
        } else if (c == '*') {
            if (i < pattern.size() && pattern[i] == '*') {
                while (i < pattern.size() && pattern[i] == '*')
                    ++i;
                token.kind = Token::AnyDepth;
                token.wholeElements = (start == 0 || pattern[start - 1] == '/') && i < pattern.size() &&
                                      pattern[i] == '/';
            } else {
                token.kind = Token::Star;
            }
        } else if (c == '[') {
            std::size_t k = i;
            Token set;
            set.kind = Token::Set;
            if (k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^')) {
                set.negated = true;
                ++k;
            }
            bool closed = false;
            bool first = true;
            while (k < pattern.size()) {
                if (pattern[k] == ']' && !first) {
                    closed = true;
                    ++k;
                    break;
                }
                first = false;
                if (pattern[k] == '\\' && k + 1 < pattern.size())
                    ++k;
                const char32_t low = nextUtf8Character(pattern, k);
                char32_t high = low;
                if (k + 1 < pattern.size() && pattern[k] == '-' && pattern[k + 1] != ']') {
                    ++k;
                    if (pattern[k] == '\\' && k + 1 < pattern.size())
                        ++k;
                    high = nextUtf8Character(pattern, k);
                }
                set.ranges.emplace_back(low, high);
            }
            if (closed) {
                token = std::move(set);
                i = k;
            } else {
                token.character = c;
            }
        } else {
            token.character = c;
        }
        m_tokens.push_back(std::move(token));
    }
}

bool CGlob::Matches(const std::string& name) const
{
    const std::size_t n = m_tokens.size();
    // live[k]: the name read so far can end at token k; kEntered when it got
    // there by the token before (or the start), kStayed when token k itself
    // read the last character. "**/" may match nothing only where it was
    // entered. The moves that read nothing only go forward, so one pass in
    // order takes them all.
    constexpr char kEntered = 1, kStayed = 2;
    std::string live(n + 1, 0), next(n + 1, 0);
    const auto skipEmpty = [this, n](std::string& positions) {
        for (std::size_t k = 0; k < n; ++k) {
            if (!positions[k])
                continue;
            const Token& token = m_tokens[k];
            if (token.kind == Token::Star || token.kind == Token::AnyDepth)
                positions[k + 1] |= kEntered;
            if (token.wholeElements && (positions[k] & kEntered))
                positions[k + 2] |= kEntered;
        }
    };
    live[0] = kEntered;
    skipEmpty(live);
    std::size_t i = 0;
    while (i < name.size()) {
        const char32_t c = nextUtf8Character(name, i);
        const bool slash = c == '/';
        bool any = false;
        next.assign(n + 1, 0);
        for (std::size_t k = 0; k < n; ++k) {
            if (!live[k])
                continue;
            const Token& token = m_tokens[k];
            switch (token.kind) {
            case Token::Literal:
                if (token.character == c)
                    next[k + 1] |= kEntered;
                break;
            case Token::AnyOne:
                if (!slash)
                    next[k + 1] |= kEntered;
                break;
            case Token::Set: {
                bool inSet = false;
                for (const auto& [low, high] : token.ranges)
                    inSet = inSet || (c >= low && c <= high);
                if (!slash && inSet != token.negated)
                    next[k + 1] |= kEntered;
                break;
            }
            case Token::Star:
                if (!slash)
                    next[k] |= kStayed;
                break;
            case Token::AnyDepth: next[k] |= kStayed; break;
            }
        }
        skipEmpty(next);
        live.swap(next);
        for (char position : live)
            any = any || position;
        if (!any)
            return false;
    }
    return live[n] != 0;
}

} // namespace nsFTP
