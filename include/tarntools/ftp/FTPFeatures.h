// What an FTP server says it offers in its reply to FEAT: the extensions of
// RFC 2428 (EPSV, EPRT), RFC 3659 (MLST, SIZE, MDTM, REST STREAM) and
// RFC 2640 (UTF8).
#pragma once

#include <tarntools/Export.h>

#include <string>

namespace nsFTP {

// A plain value; a new one offers nothing (a server that answers FEAT with an
// error, or was never asked).
class TARNTOOLS_API CFTPFeatures
{
public:
    CFTPFeatures() = default;

    // Reads a FEAT reply's text (its lines joined by CR LF). Only a 211 reply
    // counts; every line between the first and the last names one feature,
    // its name in any case, its parameters after a blank. Anything else gives
    // the value of a new record. True for a 211 reply.
    bool Set(const std::string& strReplyText);

    // The server answered FEAT with 211.
    bool Answered() const { return m_fAnswered; }
    bool Epsv() const { return m_fEpsv; }
    bool Eprt() const { return m_fEprt; }
    bool Mlst() const { return m_fMlst; }
    // The facts of the MLST line as the server wrote them ("type*;size*;modify*;").
    const std::string& MlstFacts() const { return m_strMlstFacts; }
    bool Size() const { return m_fSize; }
    bool Mdtm() const { return m_fMdtm; }
    bool RestStream() const { return m_fRestStream; }
    bool Utf8() const { return m_fUtf8; }
    // MFMT: the client may set a file's modification time.
    bool Mfmt() const { return m_fMfmt; }
    // The commands that give a file's hash: HASH (its algorithms named by
    // the feature's parameter), XSHA256, XSHA1, XMD5, XCRC.
    bool Hash() const { return m_fHash; }
    bool Xsha256() const { return m_fXsha256; }
    bool Xsha1() const { return m_fXsha1; }
    bool Xmd5() const { return m_fXmd5; }
    bool Xcrc() const { return m_fXcrc; }

    bool operator==(const CFTPFeatures& other) const;
    bool operator!=(const CFTPFeatures& other) const { return !(*this == other); }

private:
    bool m_fAnswered = false;
    bool m_fEpsv = false;
    bool m_fEprt = false;
    bool m_fMlst = false;
    std::string m_strMlstFacts;
    bool m_fSize = false;
    bool m_fMdtm = false;
    bool m_fRestStream = false;
    bool m_fUtf8 = false;
    bool m_fMfmt = false;
    bool m_fHash = false;
    bool m_fXsha256 = false;
    bool m_fXsha1 = false;
    bool m_fXmd5 = false;
    bool m_fXcrc = false;
};

} // namespace nsFTP
