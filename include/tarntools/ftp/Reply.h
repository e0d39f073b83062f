// One complete FTP reply: its text and its three-character code.
#pragma once

#include <tarntools/Export.h>

#include <string>

namespace nsFTP {

class TARNTOOLS_API CReply
{
public:
    CReply() = default;

    // All lines of the reply joined by CR LF, without a final line end.
    const std::string& Text() const { return m_strText; }
    // The three code characters, zero-terminated; empty when the reply is not
    // well formed.
    const char* Code() const { return m_szCode; }

    // Stores the text and derives the code: valid when the first character is
    // 1 to 5 and the second 0 to 5. A text shorter than 3 characters leaves
    // the code as it was. False when no valid code was found.
    bool Set(const std::string& strText);

private:
    std::string m_strText;
    char m_szCode[4] = {};
};

} // namespace nsFTP
