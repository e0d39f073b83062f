// One FTP reply and its code.
#include <tarntools/ftp/Reply.h>

#include <cstring>

namespace nsFTP {

// Stores the text and takes its first three characters as the code: "226 Done" gives "226", while
// "650 x" is refused and empties the code.
bool CReply::Set(const std::string& strText)
{
    m_strText = strText;
    if (strText.size() < 3)
        return false;
    const char first = strText[0], second = strText[1];
    if (first >= '1' && first <= '5' && second >= '0' && second <= '5') {
        std::memcpy(m_szCode, strText.data(), 3);
        m_szCode[3] = '\0';
        return true;
    }
    m_szCode[0] = '\0';
    return false;
}

} // namespace nsFTP
