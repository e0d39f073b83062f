// The features of an FTP server from its FEAT reply.
#include <tarntools/ftp/FTPFeatures.h>

#include <cstddef>

namespace nsFTP {
namespace {

// Turns the text of a FEAT reply into one flag per known feature, plus the fact list of an MLST
// line. Set first clears the object, then checks the reply code, then splits each line between the
// frame lines into a name and parameters and looks both up in a table of member pointers. Equality
// compares everything that such a parse can set.
const char* const kFeatReplyCode = "211";
const char* const kLineEnd = "\r\n";

// Only text is folded to upper case, and only its ASCII letters, so word has to be given in upper
// case to match.
bool equalsIgnoringCase(const std::string& text, const char* word)
{
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i])
            return false;
    }
    // Both must end together: "MLS" and "MLSTX" each fail against "MLST".
    return i == text.size() && word[i] == '\0';
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

} // namespace

bool CFTPFeatures::Set(const std::string& strReplyText)
{
    // The feature lines the client uses: the name, the parameter it must
    // carry (null for any) and the flag it sets.
    struct FeatureRow {
        const char* name;
        const char* parameter;
        bool CFTPFeatures::*flag;
    };
    static const FeatureRow kFeatureRows[] = {
        {"EPSV", nullptr, &CFTPFeatures::m_fEpsv},   {"EPRT", nullptr, &CFTPFeatures::m_fEprt},
        {"MLST", nullptr, &CFTPFeatures::m_fMlst},   {"SIZE", nullptr, &CFTPFeatures::m_fSize},
        {"MDTM", nullptr, &CFTPFeatures::m_fMdtm},   {"REST", "STREAM", &CFTPFeatures::m_fRestStream},
        {"UTF8", nullptr, &CFTPFeatures::m_fUtf8},   {"MFMT", nullptr, &CFTPFeatures::m_fMfmt},
        {"HASH", nullptr, &CFTPFeatures::m_fHash},   {"XSHA256", nullptr, &CFTPFeatures::m_fXsha256},
        {"XSHA1", nullptr, &CFTPFeatures::m_fXsha1}, {"XMD5", nullptr, &CFTPFeatures::m_fXmd5},
        {"XCRC", nullptr, &CFTPFeatures::m_fXcrc},
    };

    *this = CFTPFeatures();
    // A text shorter than the code also compares unequal. The members are already reset here, so a
    // failed call leaves no features from an earlier reply.
    if (strReplyText.compare(0, 3, kFeatReplyCode) != 0)
        return false;
    // Set before any line is read, so a reply without feature lines still counts as answered.
    m_fAnswered = true;
    // The first and the last line are the reply's frame; the features lie between.
    std::size_t start = strReplyText.find(kLineEnd);
    while (start != std::string::npos) {
        start += 2;
        const std::size_t end = strReplyText.find(kLineEnd, start);
        if (end == std::string::npos)
            break;
        const std::string line = trimmed(strReplyText.substr(start, end - start));
        const std::size_t blank = line.find(' ');
        const std::string name = line.substr(0, blank);
        // "REST STREAM" gives "STREAM" and meets its row; a bare "REST" gives an empty text and
        // does not.
        const std::string parameters = blank == std::string::npos ? std::string() : trimmed(line.substr(blank));
        for (const FeatureRow& row : kFeatureRows) {
            if (equalsIgnoringCase(name, row.name) &&
                (row.parameter == nullptr || equalsIgnoringCase(parameters, row.parameter))) {
                this->*row.flag = true;
                if (row.flag == &CFTPFeatures::m_fMlst)
                    m_strMlstFacts = parameters;
            }
        }
        // Stays on the line end, which the next round steps over with its two characters.
        start = end;
    }
    return true;
}

bool CFTPFeatures::operator==(const CFTPFeatures& other) const
{
    return m_fAnswered == other.m_fAnswered && m_fEpsv == other.m_fEpsv && m_fEprt == other.m_fEprt &&
           m_fMlst == other.m_fMlst && m_strMlstFacts == other.m_strMlstFacts && m_fSize == other.m_fSize &&
           m_fMdtm == other.m_fMdtm && m_fRestStream == other.m_fRestStream && m_fUtf8 == other.m_fUtf8 &&
           m_fMfmt == other.m_fMfmt && m_fHash == other.m_fHash && m_fXsha256 == other.m_fXsha256 &&
           m_fXsha1 == other.m_fXsha1 && m_fXmd5 == other.m_fXmd5 && m_fXcrc == other.m_fXcrc;
}

} // namespace nsFTP
