// TLS over any blocking socket. OpenSSL works on two memory buffers; this
// class moves their bytes through the plain socket's own Write and Receive,
// so that every wait keeps the plain socket's bounded form and no system
// call is made here.
#include <tarntools/sockets/TlsSocket.h>

#include "platform/TrustStore.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nsSocket {
namespace {

// One read of the plain socket at most: a megabyte takes in what a fast
// connection has buffered, so that bulk transfers cost few reads.
constexpr std::size_t kStagingBytes = 1u << 20;
// Plaintext handed to OpenSSL before its records go out, bounding the memory
// that a large Write takes.
constexpr std::size_t kWriteSliceBytes = 256u << 10;
constexpr std::size_t kSha256Bytes = 32;
// TLS 1.3 suites in the order offered: AES-128-GCM first, as browsers offer
// it, since it costs both ends a third less work than AES-256-GCM for bulk
// transfers at a strength that is not in question.
const char* const kTls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

const char* const kHandshakeFailed = "TLS handshake failed: ";
const char* const kClosedInHandshake = "the server closed the connection";
const char* const kVerifyFailed = "certificate verify failed (";
const char* const kPinMismatch = " is not the pinned one";
const char* const kPinFingerprint = "the certificate's SHA-256 fingerprint ";
const char* const kBadPin = "the pinned SHA-256 fingerprint is not 64 hex digits";
const char* const kCaFileUnreadable = "cannot load the CA file ";
const char* const kNoTrustStore = "cannot load the system's trusted certificates";
const char* const kNoPeerCertificate = "the server sent no certificate";
const char* const kTruncated = "TLS: the server closed the connection without close_notify";
const char* const kReceiveFailed = "TLS receive failed: ";
const char* const kSendFailed = "TLS send failed: ";
const char* const kBrokeOff = "the connection broke off";
const char* const kRenegotiationRefused = "the server asked for a renegotiation, which is refused";
const char* const kReceiveTimeout = "Receive timeout";

const char* const kVerifiedSystem = "verified against the system's trusted certificates";
const char* const kVerifiedFile = "verified against ";
const char* const kVerifiedPin = "pinned SHA-256 matched";
const char* const kNotVerified = "NOT verified (verification turned off)";

// A TLS failure: its text is the whole message, without the error number of
// the plain socket's exceptions (none belongs to it).
class CTlsError final : public CBlockingSocketException
{
public:
    explicit CTlsError(const std::string& text, T_enKind kind = kTlsFailed)
        : CBlockingSocketException(text.c_str(), kind, 0), m_strText(text)
    {}

    std::string GetErrorMessage(unsigned int*) override { return m_strText; }
    int GetErrorMessage(char* lpstrError, unsigned int uiMaxError, unsigned int*) override
    {
        if (lpstrError == nullptr || uiMaxError == 0)
            return 1;
        const std::size_t copied = std::min<std::size_t>(m_strText.size(), uiMaxError);
        std::memcpy(lpstrError, m_strText.data(), copied);
        if (copied < uiMaxError)
            lpstrError[copied] = '\0';
        return 1;
    }

private:
    std::string m_strText;
};

// The earliest reason in OpenSSL's error queue, in words; the queue is emptied.
std::string queuedReason()
{
    std::string reason;
    unsigned long code = 0;
    while ((code = ERR_get_error()) != 0) {
        if (!reason.empty())
            continue;
        const char* text = ERR_reason_error_string(code);
        if (text != nullptr) {
            reason = text;
        } else {
            char buffer[256];
            ERR_error_string_n(code, buffer, sizeof buffer);
            reason = buffer;
        }
    }
    return reason;
}

long long millisecondsOf(int seconds)
{
    return static_cast<long long>(std::max(seconds, 0)) * 1000;
}

std::string hexOf(const unsigned char* bytes, std::size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// The pin in lower case without colons; empty when it is not 64 hex digits.
std::string normalisedPin(const std::string& pin)
{
    std::string text;
    for (const char c : pin) {
        if (c == ':')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::string();
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text.size() == 2 * kSha256Bytes ? text : std::string();
}

bool isIpLiteral(const std::string& name)
{
    ASN1_OCTET_STRING* ip = a2i_IPADDRESS(name.c_str());
    if (ip == nullptr)
        return false;
    ASN1_OCTET_STRING_free(ip);
    return true;
}

std::string subjectOf(X509* certificate)
{
    BIO* text = BIO_new(BIO_s_mem());
    if (text == nullptr)
        return std::string();
    X509_NAME_print_ex(text, X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long n = BIO_get_mem_data(text, &data);
    std::string subject(data != nullptr && n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string());
    BIO_free(text);
    return subject;
}

// The settings of one logon's connections: the control connection builds it,
// its data connections share it.
struct Context {
    SSL_CTX* ctx = nullptr;
    CTlsVerification verification;
    std::string pin;

    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() { SSL_CTX_free(ctx); }
};

// OpenSSL compares the host name with the CN whenever the certificate has no
// DNS name among its subject alternative names, even when it has others (an
// IP address only): a certificate that has such names names its hosts there
// alone, so the CN is not looked at then.
int verifyWithoutCnFallback(X509_STORE_CTX* store, void*)
{
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (leaf != nullptr && X509_get_ext_by_NID(leaf, NID_subject_alt_name, -1) >= 0) {
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(store);
        X509_VERIFY_PARAM_set_hostflags(param,
                                        X509_VERIFY_PARAM_get_hostflags(param) | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    }
    return X509_verify_cert(store);
}

// OpenSSL's message callback: sets the flag (a bool) when a HelloRequest, the
// server's request for a renegotiation, arrives.
void noteRenegotiationRequest(int writing, int, int type, const void* message, std::size_t length, SSL*, void* asked)
{
    if (!writing && type == SSL3_RT_HANDSHAKE && length > 0 &&
        *static_cast<const unsigned char*>(message) == SSL3_MT_HELLO_REQUEST)
        *static_cast<bool*>(asked) = true;
}

std::shared_ptr<Context> makeContext(const CTlsVerification& verification)
{
    auto context = std::make_shared<Context>();
    context->verification = verification;
    if (verification.VerifyPeer() && !verification.PinnedSha256().empty()) {
        context->pin = normalisedPin(verification.PinnedSha256());
        if (context->pin.empty())
            throw CTlsError(std::string(kHandshakeFailed) + kBadPin);
    }
    ERR_clear_error();
    context->ctx = SSL_CTX_new(TLS_client_method());
    if (context->ctx == nullptr)
        throw CTlsError(kHandshakeFailed + queuedReason());
    SSL_CTX_set_min_proto_version(context->ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(context->ctx, SSL_MODE_ENABLE_PARTIAL_WRITE);
    SSL_CTX_set_ciphersuites(context->ctx, kTls13Suites);
    // The certificate (and the pin) is checked in the first handshake only: a
    // renegotiation could bring another one, so the server's request for one
    // is refused, which ends the connection.
    SSL_CTX_set_options(context->ctx, SSL_OP_NO_RENEGOTIATION);
    if (verification.VerifyPeer() && context->pin.empty()) {
        const std::string& caFile = verification.CaFile();
        X509_STORE* trusted = SSL_CTX_get_cert_store(context->ctx);
        const bool loaded = caFile.empty() ? tarntools::platform::addSystemTrustedCertificates(trusted)
                                           : SSL_CTX_load_verify_locations(context->ctx, caFile.c_str(), nullptr) == 1;
        if (!loaded) {
            const std::string what = caFile.empty() ? std::string(kNoTrustStore) : kCaFileUnreadable + caFile;
            throw CTlsError(kHandshakeFailed + what + " (" + queuedReason() + ")");
        }
        SSL_CTX_set_verify(context->ctx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(context->ctx, verifyWithoutCnFallback, nullptr);
    } else {
        SSL_CTX_set_verify(context->ctx, SSL_VERIFY_NONE, nullptr);
    }
    return context;
}

} // namespace

// ------------------------------------------------------------------ CTlsState

CTlsState::CTlsState(const std::string& strVersion, const std::string& strCipher, const std::string& strPeerSubject,
                     const std::string& strPeerSha256, const std::string& strVerification, bool fVerified,
                     bool fResumed)
    : m_strVersion(strVersion),
      m_strCipher(strCipher),
      m_strPeerSubject(strPeerSubject),
      m_strPeerSha256(strPeerSha256),
      m_strVerification(strVerification),
      m_fVerified(fVerified),
      m_fResumed(fResumed)
{}

std::string CTlsState::Text() const
{
    return m_strVersion + ", " + m_strCipher + ", certificate " + m_strPeerSubject + ", " + m_strVerification;
}

// ----------------------------------------------------------------- CTlsSocket

struct CTlsSocket::Impl {
    IBlockingSocket* plain = nullptr; // the decorator's wrapped socket
    CTlsVerification verification;
    std::shared_ptr<Context> context;
    SSL* ssl = nullptr;
    BIO* in = nullptr;  // bytes from the network for OpenSSL; owned by ssl
    BIO* out = nullptr; // records OpenSSL wrote for the network; owned by ssl
    std::vector<char> staging;
    int seconds = 0; // the handshake's time-out; it bounds the wait for close_notify
    bool peerClosed = false;
    bool closeNotifyReceived = false;
    bool renegotiationAsked = false; // a HelloRequest came; the failure that follows is its refusal
    CTlsState state;

    void Reset()
    {
        SSL_free(ssl);
        ssl = nullptr;
        in = out = nullptr;
        context.reset();
        state = CTlsState();
        peerClosed = closeNotifyReceived = renegotiationAsked = false;
    }

    // Hands every record OpenSSL has written to the plain socket.
    void Flush(int nSecs)
    {
        char* data = nullptr;
        const long n = BIO_get_mem_data(out, &data);
        if (n <= 0)
            return;
        plain->Write(data, static_cast<int>(n), nSecs);
        (void)BIO_reset(out);
    }

    // One read of the plain socket into OpenSSL's input; the end of the
    // connection is remembered.
    void Fill(const CDeadline& budget)
    {
        const int left = budget.SecondsLeft(INT_MAX);
        if (left == 0)
            throw CBlockingSocketException(kReceiveTimeout, CBlockingSocketException::kTimedOut);
        if (staging.empty())
            staging.resize(kStagingBytes);
        const int n = plain->Receive(staging.data(), static_cast<int>(staging.size()), left);
        if (n <= 0) {
            peerClosed = true;
            return;
        }
        BIO_write(in, staging.data(), n);
    }

    bool VerificationFailed() const
    {
        return context->verification.VerifyPeer() && context->pin.empty() && SSL_get_verify_result(ssl) != X509_V_OK;
    }

    std::string FailureReason(int sslError) const
    {
        const bool verifying = context->verification.VerifyPeer() && context->pin.empty();
        const long verify = SSL_get_verify_result(ssl);
        if (verifying && verify != X509_V_OK) {
            ERR_clear_error();
            return kVerifyFailed + std::string(X509_verify_cert_error_string(verify)) + ")";
        }
        std::string reason = queuedReason();
        if (renegotiationAsked)
            return kRenegotiationRefused;
        if (reason.empty())
            reason = sslError == SSL_ERROR_SYSCALL || peerClosed ? kBrokeOff : "error " + std::to_string(sslError);
        return reason;
    }

    void Handshake(const std::string& serverName, const CTlsSocket* resumeFrom)
    {
        const CDeadline deadline(millisecondsOf(seconds));
        ERR_clear_error();
        ssl = SSL_new(context->ctx);
        in = BIO_new(BIO_s_mem());
        out = BIO_new(BIO_s_mem());
        if (ssl == nullptr || in == nullptr || out == nullptr) {
            BIO_free(in);
            BIO_free(out);
            in = out = nullptr;
            throw CTlsError(kHandshakeFailed + queuedReason());
        }
        SSL_set_bio(ssl, in, out);
        SSL_set_msg_callback(ssl, noteRenegotiationRequest);
        SSL_set_msg_callback_arg(ssl, &renegotiationAsked);
        SSL_set_connect_state(ssl);
        const bool ipLiteral = isIpLiteral(serverName);
        if (!ipLiteral && !serverName.empty())
            SSL_set_tlsext_host_name(ssl, serverName.c_str());
        if (context->verification.VerifyPeer() && context->pin.empty()) {
            const int named = ipLiteral ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), serverName.c_str())
                                        : SSL_set1_host(ssl, serverName.c_str());
            if (named != 1)
                throw CTlsError(kHandshakeFailed + queuedReason());
        }
        if (resumeFrom != nullptr && resumeFrom->m_pImpl->ssl != nullptr) {
            SSL_SESSION* session = SSL_get1_session(resumeFrom->m_pImpl->ssl);
            if (session != nullptr) {
                SSL_set_session(ssl, session);
                SSL_SESSION_free(session);
            }
        }
        for (;;) {
            ERR_clear_error();
            const int r = SSL_connect(ssl);
            const int left = std::max(deadline.SecondsLeft(INT_MAX), 1);
            Flush(left);
            if (r == 1)
                break;
            const int e = SSL_get_error(ssl, r);
            if (e != SSL_ERROR_WANT_READ)
                throw CTlsError(kHandshakeFailed + FailureReason(e), VerificationFailed()
                                                                         ? CBlockingSocketException::kTlsVerification
                                                                         : CBlockingSocketException::kTlsFailed);
            if (peerClosed)
                throw CTlsError(std::string(kHandshakeFailed) + kClosedInHandshake);
            Fill(deadline);
        }
        RecordState();
    }

    void RecordState()
    {
        X509* certificate = SSL_get1_peer_certificate(ssl);
        if (certificate == nullptr)
            throw CTlsError(std::string(kHandshakeFailed) + kNoPeerCertificate,
                            CBlockingSocketException::kTlsVerification);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        X509_digest(certificate, EVP_sha256(), digest, &length);
        const std::string fingerprint = hexOf(digest, length);
        const std::string subject = subjectOf(certificate);
        X509_free(certificate);

        const CTlsVerification& v = context->verification;
        if (!context->pin.empty() && fingerprint != context->pin)
            throw CTlsError(kHandshakeFailed + (kPinFingerprint + fingerprint) + kPinMismatch,
                            CBlockingSocketException::kTlsVerification);
        const std::string how = !v.VerifyPeer()         ? std::string(kNotVerified)
                                : !context->pin.empty() ? std::string(kVerifiedPin)
                                : !v.CaFile().empty()   ? kVerifiedFile + v.CaFile()
                                                        : std::string(kVerifiedSystem);
        const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl);
        const char* standard = cipher != nullptr ? SSL_CIPHER_standard_name(cipher) : nullptr;
        const char* name = standard != nullptr ? standard : cipher != nullptr ? SSL_CIPHER_get_name(cipher) : "";
        state = CTlsState(SSL_get_version(ssl), name, subject, fingerprint, how, v.VerifyPeer(),
                          SSL_session_reused(ssl) == 1);
    }

    // close_notify, then the server's within the time-out; data still arriving
    // (an aborted download) ends the wait at once.
    void Shutdown()
    {
        if (peerClosed)
            return;
        ERR_clear_error();
        SSL_shutdown(ssl);
        Flush(std::max(seconds, 1));
        const CDeadline deadline(millisecondsOf(seconds));
        while (!closeNotifyReceived) {
            if (staging.empty())
                staging.resize(kStagingBytes);
            std::size_t got = 0;
            ERR_clear_error();
            if (SSL_read_ex(ssl, staging.data(), staging.size(), &got) == 1)
                return;
            const int e = SSL_get_error(ssl, 0);
            if (e == SSL_ERROR_ZERO_RETURN)
                return;
            if (e != SSL_ERROR_WANT_READ || peerClosed)
                return;
            Fill(deadline);
        }
    }
};

CTlsSocket::CTlsSocket(IBlockingSocket* pPlain, const CTlsVerification& verification)
    : CSocketDecorator(pPlain), m_pImpl(new Impl)
{
    m_pImpl->plain = &Inner();
    m_pImpl->verification = verification;
}

CTlsSocket::~CTlsSocket()
{
    m_pImpl->Reset();
}

void CTlsSocket::SetVerification(const CTlsVerification& verification)
{
    m_pImpl->verification = verification;
}

const CTlsVerification& CTlsSocket::Verification() const
{
    return m_pImpl->verification;
}

void CTlsSocket::StartTls(const std::string& strServerName, int nSecs, const CTlsSocket* pResumeFrom)
{
    Impl& s = *m_pImpl;
    s.Reset();
    s.seconds = nSecs;
    try {
        const bool shared = pResumeFrom != nullptr && pResumeFrom->m_pImpl->context != nullptr;
        s.context = shared ? pResumeFrom->m_pImpl->context : makeContext(s.verification);
        s.Handshake(strServerName, pResumeFrom);
    } catch (CTlsError&) {
        s.Reset();
        throw;
    } catch (CBlockingSocketException& e) {
        s.Reset();
        // A time-out or a cancellation stays what it is.
        const bool waitEnded = e.Kind() == CBlockingSocketException::kTimedOut ||
                               e.Kind() == CBlockingSocketException::kCancelled;
        throw CTlsError(kHandshakeFailed + e.GetErrorMessage(),
                        waitEnded ? e.Kind() : CBlockingSocketException::kTlsFailed);
    }
}

bool CTlsSocket::IsSecured() const
{
    return m_pImpl->ssl != nullptr;
}

const CTlsState& CTlsSocket::State() const
{
    return m_pImpl->state;
}

IBlockingSocket* CTlsSocket::CreateInstance() const
{
    auto* socket = new CTlsSocket(Inner().CreateInstance(), m_pImpl->verification);
    socket->SetDeadline(Deadline());
    return socket;
}

void CTlsSocket::Create(int nType)
{
    m_pImpl->Reset();
    m_pImpl->plain->Create(nType);
}

void CTlsSocket::Cleanup()
{
    m_pImpl->Reset();
    m_pImpl->plain->Cleanup();
}

bool CTlsSocket::Accept(IBlockingSocket& s, sockaddr* psa) const
{
    if (auto* target = dynamic_cast<CTlsSocket*>(&s))
        target->m_pImpl->Reset();
    return CSocketDecorator::Accept(s, psa);
}

void CTlsSocket::Close()
{
    Impl& s = *m_pImpl;
    if (s.ssl != nullptr) {
        try {
            s.Shutdown();
        } catch (CBlockingSocketException&) {
            // The server is gone or silent: the connection ends all the same.
        }
        ERR_clear_error();
        s.Reset();
    }
    s.plain->Close();
}

int CTlsSocket::Write(const char* pch, int nSize, int nSecs) const
{
    Impl& s = *m_pImpl;
    if (s.ssl == nullptr)
        return s.plain->Write(pch, nSize, nSecs);
    std::size_t done = 0;
    const std::size_t size = nSize > 0 ? static_cast<std::size_t>(nSize) : 0;
    while (done < size) {
        std::size_t written = 0;
        ERR_clear_error();
        const int r = SSL_write_ex(s.ssl, pch + done, std::min(size - done, kWriteSliceBytes), &written);
        if (r == 1) {
            done += written;
            s.Flush(nSecs);
            continue;
        }
        const int e = SSL_get_error(s.ssl, r);
        if (e == SSL_ERROR_WANT_WRITE) {
            s.Flush(nSecs);
            continue;
        }
        if (e == SSL_ERROR_WANT_READ && !s.peerClosed) {
            s.Flush(nSecs);
            s.Fill(CDeadline(millisecondsOf(nSecs)));
            continue;
        }
        throw CTlsError(kSendFailed + s.FailureReason(e));
    }
    return static_cast<int>(done);
}

int CTlsSocket::Receive(char* pch, int nSize, int nSecs) const
{
    Impl& s = *m_pImpl;
    if (s.ssl == nullptr)
        return s.plain->Receive(pch, nSize, nSecs);
    if (nSize <= 0 || s.closeNotifyReceived)
        return 0;
    const std::size_t size = static_cast<std::size_t>(nSize);
    const CDeadline deadline(millisecondsOf(nSecs));
    std::size_t total = 0;
    for (;;) {
        std::size_t got = 0;
        ERR_clear_error();
        const int r = SSL_read_ex(s.ssl, pch + total, size - total, &got);
        if (r == 1) {
            total += got;
            // Records already here are decrypted too; nothing more is waited for.
            if (total == size || (BIO_ctrl_pending(s.in) == 0 && SSL_pending(s.ssl) == 0))
                return static_cast<int>(total);
            continue;
        }
        const int e = SSL_get_error(s.ssl, r);
        if (e == SSL_ERROR_ZERO_RETURN) {
            s.closeNotifyReceived = true;
            return static_cast<int>(total);
        }
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
            throw CTlsError(kReceiveFailed + s.FailureReason(e));
        // A key update or alert OpenSSL wants to answer goes out first.
        s.Flush(std::max(deadline.SecondsLeft(INT_MAX), 1));
        if (total > 0)
            return static_cast<int>(total);
        if (s.peerClosed)
            throw CTlsError(kTruncated);
        s.Fill(deadline);
    }
}

bool CTlsSocket::CheckReadability() const
{
    Impl& s = *m_pImpl;
    if (s.ssl == nullptr)
        return s.plain->CheckReadability();
    for (;;) {
        if (SSL_pending(s.ssl) > 0 || s.closeNotifyReceived || s.peerClosed)
            return true;
        if (BIO_ctrl_pending(s.in) == 0) {
            if (!s.plain->CheckReadability())
                return false;
            s.Fill(CDeadline(millisecondsOf(1)));
            continue;
        }
        char probe = 0;
        std::size_t got = 0;
        ERR_clear_error();
        if (SSL_peek_ex(s.ssl, &probe, 1, &got) == 1)
            return true;
        const int e = SSL_get_error(s.ssl, 0);
        if (e == SSL_ERROR_ZERO_RETURN) {
            s.closeNotifyReceived = true;
            return true;
        }
        // A failure is for Receive to report.
        if (e != SSL_ERROR_WANT_READ)
            return true;
    }
}

void CTlsSocket::CreateForFamily(int nFamily, int nType)
{
    m_pImpl->Reset();
    m_pImpl->plain->CreateForFamily(nFamily, nType);
}

bool CTlsSocket::AcceptFrom(IBlockingSocket& s, CSockAddrStorage& peer) const
{
    if (auto* target = dynamic_cast<CTlsSocket*>(&s))
        target->m_pImpl->Reset();
    return CSocketDecorator::AcceptFrom(s, peer);
}

} // namespace nsSocket
