// tarntool: escaping server text for the terminal and for JSON.
#include "ServerText.h"

#include <algorithm>
#include <cstdio>

namespace tarntool {
namespace {

// Makes text of unknown encoding fit for printing or for JSON. The functions that need characters
// walk the text with sequenceAt, which decodes one UTF-8 sequence or reports 0, whereupon they
// give up or handle a single byte and go on behind it. The plain hex form works on bytes alone and
// loses nothing.
const char* const kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// The length of the valid UTF-8 sequence at text[i], or 0 when there is none;
// code receives the character.
std::size_t sequenceAt(const std::string& text, std::size_t i, unsigned long& code)
{
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned long minimum = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Rejects overlong forms (E0 80 AF would give 0x2F, below 0x800), surrogates and values beyond
    // Unicode's range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// C0 and C1 controls and DEL; and the bidirectional embeddings, overrides
// and isolates, which reorder what a terminal shows, so that a name could
// read as another.
bool isControl(unsigned long code)
{
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

std::string hexEscape(const std::string& bytes)
{
    std::string out;
    char escape[8];
    for (const char c : bytes) {
        // The inner cast keeps a byte from 0x80 up from being sign-extended to ffffffxx where char
        // is signed.
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += escape;
    }
    return out;
}

} // namespace

std::string printable(const std::string& text)
{
    std::string out;
    appendPrintable(out, text);
    return out;
}

void appendPrintable(std::string& out, const std::string& text)
{
    // Most names are printable ASCII throughout: they pass as they are.
    const auto plain = [](char c) { return c >= 0x20 && c < 0x7F; };
    if (std::all_of(text.begin(), text.end(), plain)) {
        out += text;
        return;
    }
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (plain(text[i])) {
            out += text[i++];
            continue;
        }
        unsigned long code = 0;
        const std::size_t length = sequenceAt(text, i, code);
        if (length == 0) {
            out += hexEscape(text.substr(i, 1));
            ++i;
            continue;
        }
        out += isControl(code) ? hexEscape(text.substr(i, length)) : text.substr(i, length);
        i += length;
    }
}

bool isValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        unsigned long code = 0;
        const std::size_t length = sequenceAt(text, i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        unsigned long code = 0;
        const std::size_t length = sequenceAt(text, i, code);
        if (length == 0) {
            // The original byte is lost here; isValidUtf8 returns false for exactly the texts
            // where this happens.
            out += kReplacement;
            ++i;
            continue;
        }
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (isControl(code)) {
            // Control codes end at 0x9F, so four digits suffice and the six characters with their
            // NUL fit the buffer.
            std::snprintf(escape, sizeof escape, "\\u%04lx", code);
            out += escape;
        } else {
            out += text.substr(i, length);
        }
        i += length;
    }
    return out + "\"";
}

std::string hexBytes(const std::string& text)
{
    std::string out;
    char digits[4];
    for (const char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += digits;
    }
    return out;
}

} // namespace tarntool
