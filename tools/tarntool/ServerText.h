// tarntool: text that comes from a server (names, replies), made safe to print.
// A server must not be able to move the cursor, set the window title or hide
// text by what it sends.
#pragma once

#include <string>

namespace tarntool {

// The text with every C0 and C1 control character, DEL, every bidirectional
// control (U+202A to U+202E, U+2066 to U+2069) and every byte that is not part
// of valid UTF-8 shown as \xHH, byte by byte; everything else unchanged.
std::string printable(const std::string& text);
// The same, appended to out.
void appendPrintable(std::string& out, const std::string& text);

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(const std::string& text);

// A JSON string literal (quotes included) of the text: invalid UTF-8 becomes
// U+FFFD, control characters (the bidirectional ones included) are escaped
// as \uXXXX. Always valid JSON.
std::string jsonString(const std::string& text);

// The bytes as lower-case hexadecimal digits, two per byte: the lossless form
// of a name that is not valid UTF-8.
std::string hexBytes(const std::string& text);

} // namespace tarntool
