// TLS over a blocking socket: the settings that say which server certificate
// to trust, the state of a secured connection, and CTlsSocket, which secures
// any IBlockingSocket as the TLS client (TLS 1.2 at least).
#pragma once

#include <tarntools/Export.h>
#include <tarntools/sockets/BlockingSocket.h>
#include <tarntools/sockets/SocketDecorator.h>

#include <memory>
#include <string>

namespace nsSocket {

// Which server certificate a TLS connection accepts. By default one that
// chains to the system's store of trusted certificates and names the server
// (its host name, or its IP address when the name is an IP literal).
class TARNTOOLS_API CTlsVerification
{
public:
    CTlsVerification() = default;

    // Trust the certificates of this PEM file instead of the system's store;
    // empty for the system's store. The server's name is still checked.
    void SetCaFile(const std::string& strPemFile) { m_strCaFile = strPemFile; }
    // Trust exactly the certificate whose SHA-256 fingerprint (of its DER
    // form) this is: 64 hex digits, in either case, colons allowed. Its chain
    // and names are not checked then. Empty for none.
    void SetPinnedSha256(const std::string& strFingerprint) { m_strPinnedSha256 = strFingerprint; }
    // False accepts any certificate: nothing is checked, and the connection's
    // state says so (CTlsState::IsVerified).
    void SetVerifyPeer(bool fVerify) { m_fVerifyPeer = fVerify; }

    const std::string& CaFile() const { return m_strCaFile; }
    const std::string& PinnedSha256() const { return m_strPinnedSha256; }
    bool VerifyPeer() const { return m_fVerifyPeer; }

private:
    std::string m_strCaFile;
    std::string m_strPinnedSha256;
    bool m_fVerifyPeer = true;
};

// What a TLS handshake agreed on.
class TARNTOOLS_API CTlsState
{
public:
    CTlsState() = default;
    CTlsState(const std::string& strVersion, const std::string& strCipher, const std::string& strPeerSubject,
              const std::string& strPeerSha256, const std::string& strVerification, bool fVerified, bool fResumed);

    // "TLSv1.3", "TLSv1.2".
    const std::string& Version() const { return m_strVersion; }
    // The cipher suite by its standard name, e.g. "TLS_AES_256_GCM_SHA384".
    const std::string& Cipher() const { return m_strCipher; }
    // The subject of the server's certificate in the RFC 2253 form, e.g. "CN=localhost".
    const std::string& PeerSubject() const { return m_strPeerSubject; }
    // SHA-256 of the server's certificate, as 64 lower-case hex digits.
    const std::string& PeerSha256() const { return m_strPeerSha256; }
    // How the certificate was accepted, in words: "verified against the
    // system's trusted certificates", "verified against <file>", "pinned
    // SHA-256 matched", or "NOT verified (verification turned off)".
    const std::string& Verification() const { return m_strVerification; }
    // False only when verification was turned off.
    bool IsVerified() const { return m_fVerified; }
    // True when the handshake resumed an earlier session.
    bool IsResumed() const { return m_fResumed; }
    // One line: version, cipher, subject and verification.
    std::string Text() const;

private:
    std::string m_strVersion;
    std::string m_strCipher;
    std::string m_strPeerSubject;
    std::string m_strPeerSha256;
    std::string m_strVerification;
    bool m_fVerified = false;
    bool m_fResumed = false;
};

// A socket that passes every call to the plain socket it wraps until
// StartTls secures the connection; from then on Write and Receive carry TLS
// records, and Close sends close_notify first. Every wait stays bounded by the
// time-out of the call (whole seconds). TLS failures throw
// CBlockingSocketException whose text names the failure with OpenSSL's
// reason in words. A connection that ends without close_notify is reported
// as a failure, never as the end of the data.
class TARNTOOLS_API CTlsSocket : public CSocketDecorator
{
public:
    // Takes ownership of the plain socket (null: a new default socket).
    explicit CTlsSocket(IBlockingSocket* pPlain = nullptr, const CTlsVerification& verification = CTlsVerification());
    // Releases the TLS state and deletes the plain socket without closing its
    // handle, as CBlockingSocket's destructor does: the owner closes first.
    ~CTlsSocket() override;
    CTlsSocket(const CTlsSocket&) = delete;
    CTlsSocket& operator=(const CTlsSocket&) = delete;

    // Applies to the next StartTls.
    void SetVerification(const CTlsVerification& verification);
    const CTlsVerification& Verification() const;

    // The TLS handshake as the client over the connected plain socket, within
    // nSecs seconds in all. strServerName is checked against the certificate
    // and, unless it is an IP literal, sent as the server name (SNI). With
    // pResumeFrom, the session of that secured socket is offered again (FTP
    // servers require it of data connections); its settings are used.
    void StartTls(const std::string& strServerName, int nSecs, const CTlsSocket* pResumeFrom = nullptr);
    bool IsSecured() const;
    // The state of the secured connection; empty before StartTls succeeded.
    const CTlsState& State() const;

    // A new, unsecured CTlsSocket over the plain socket's CreateInstance, with
    // the same verification settings.
    IBlockingSocket* CreateInstance() const override;
    void Create(int nType = SOCK_STREAM) override;
    void CreateForFamily(int nFamily, int nType = SOCK_STREAM) override;
    // Drops the TLS state without close_notify and cleans the plain socket up.
    void Cleanup() override;
    // Store the connection into s (a CTlsSocket, or a socket the plain one
    // accepts into); it is not secured yet.
    bool Accept(IBlockingSocket& s, sockaddr* psa) const override;
    bool AcceptFrom(IBlockingSocket& s, CSockAddrStorage& peer) const override;
    // Secured: sends close_notify and waits briefly for the server's, then
    // closes the plain socket (which may throw as it does).
    void Close() override;
    int Write(const char* pch, int nSize, int nSecs) const override;
    // Secured: the decrypted bytes available, at least one (0 when the server
    // sent close_notify), waiting at most nSecs in all.
    int Receive(char* pch, int nSize, int nSecs) const override;
    // Secured: true when decrypted bytes, an incomplete record or the end of
    // the connection are waiting; records without data (session tickets) do
    // not count.
    bool CheckReadability() const override;
    // Everything else passes to the plain socket (CSocketDecorator).

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace nsSocket
