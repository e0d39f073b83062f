// The FTP client: its parts, the logon sequences, the single-reply commands
// and the transfers it hands to its transfer part.
#include <tarntools/ftp/FTPClient.h>

#include "ftp/ContentHash.h"
#include "ftp/ControlChannel.h"
#include "ftp/DataChannel.h"
#include "ftp/FTPListParse.h"
#include "ftp/SaturatedLong.h"
#include "ftp/Transfer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace nsFTP {
namespace {

using parts::ControlChannel;
using parts::DataChannel;
using parts::Transfer;

const char* const kLogonFailed = "Logon failed.";
const char* const kRootDirectory = "/";

// Command words.
const char* const kUser = "USER ";
const char* const kPass = "PASS ";
const char* const kAcct = "ACCT ";
const char* const kSite = "SITE ";
const char* const kOpen = "OPEN ";
const char* const kCwd = "CWD ";
const char* const kCdup = "CDUP";
const char* const kMkd = "MKD ";
const char* const kRmd = "RMD ";
const char* const kDele = "DELE ";
const char* const kRnfr = "RNFR ";
const char* const kRnto = "RNTO ";
const char* const kPwd = "PWD";
const char* const kSyst = "SYST";
const char* const kNoop = "NOOP";
const char* const kStat = "STAT";
const char* const kHelp = "HELP";
const char* const kSmnt = "SMNT ";
const char* const kRein = "REIN";
const char* const kAbor = "ABOR";
const char* const kPasv = "PASV";
const char* const kPort = "PORT ";
const char* const kType = "TYPE ";
const char* const kTypeImage = "TYPE I";
const char* const kStru = "STRU ";
const char* const kMode = "MODE ";
const char* const kAllo = "ALLO ";
const char* const kAlloRecord = " R ";
const char* const kRest = "REST ";
const char* const kSize = "SIZE ";
const char* const kMdtm = "MDTM ";
const char* const kMfmt = "MFMT ";
const char* const kEpsv = "EPSV";
const char* const kEprt = "EPRT ";
const char* const kFeat = "FEAT";
const char* const kOptsUtf8On = "OPTS UTF8 ON";
const char* const kOptsMlst = "OPTS MLST ";

// MDTM commands of FileModificationTimes in flight at most, and sent in one
// write: enough to hide a round trip of 20 ms behind the replies of a fast
// server, few enough that neither side's socket buffer fills.
constexpr std::size_t kTimesInFlight = 64;
constexpr std::size_t kTimesPerWrite = 32;

// The MLST facts the listing parser reads, lower case.
const char* const kParsedMlstFacts[] = {"type",      "size",       "sizd",       "modify",   "perm",    "unique",
                                        "unix.mode", "unix.owner", "unix.group", "unix.uid", "unix.gid"};

// The facts of a FEAT MLST line ("type*;size*;unix.mode;") that the parser
// reads, as OPTS MLST names them ("type;size;unix.mode;"); empty when the
// server already sends every one of them.
std::string factsToSelect(const std::string& offered)
{
    std::string selected;
    // Stays true while the wanted facts seen so far are all marked as switched on, in which case
    // no OPTS command is needed.
    bool allOn = true;
    std::size_t start = 0;
    while (start < offered.size()) {
        std::size_t end = offered.find(';', start);
        // The last fact is accepted without its closing semicolon.
        if (end == std::string::npos)
            end = offered.size();
        std::string fact = offered.substr(start, end - start);
        // An asterisk marks a fact the server sends by default. It is not part of the name and is
        // removed before the comparison.
        const bool on = !fact.empty() && fact.back() == '*';
        if (on)
            fact.pop_back();
        // Folds ASCII letters alone, so the result does not depend on the locale.
        std::transform(fact.begin(), fact.end(), fact.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        const bool parsed = std::find_if(std::begin(kParsedMlstFacts), std::end(kParsedMlstFacts),
                                         [&](const char* known) { return fact == known; }) !=
                            std::end(kParsedMlstFacts);
        if (parsed) {
            // Facts already switched on are listed as well, because OPTS MLST replaces the whole
            // selection instead of adding to it. "type*;size;foo;" gives "type;size;", while
            // "type*;size*;foo;" gives an empty string.
            selected += fact + ";";
            allOn = allOn && on;
        }
        start = end + 1;
    }
    return allOn ? std::string() : selected;
}

// EPRT's network protocol numbers (RFC 2428).
const char* const kEprtIPv4 = "1";
const char* const kEprtIPv6 = "2";

// The lines a logon step can send; see lineOf.
enum class LogonForm { U, P, A, FU, FP, S, UH, O, FUH, UHF, UFH, PFP };

// Next-step values that end a logon sequence.
constexpr int kLoggedOn = -1;
// Both end values are negative, so they cannot be mistaken for the index of a step.
constexpr int kLogonFailure = -2;

// One command of a logon and where to go after its reply. Replies outside 2xx and 3xx have no
// entry, since Login gives up on them.
struct LogonStep {
    LogonForm form;
    // Index of the following step, or one of the two end values.
    int next2xx;
    int next3xx;
};

// Steps are numbered from 0; every sequence ends in kLoggedOn or kLogonFailure.
struct LogonSequence {
    // Six is the length of the longest row, SiteHostName. Shorter rows are filled up with zeroed
    // steps, which their own links do not lead to.
    LogonStep steps[6];
};

// One row per firewall type, in the order of the enumeration.
const LogonSequence kLogonSequences[] = {
    // None
    {{{LogonForm::U, kLoggedOn, 1}, {LogonForm::P, kLoggedOn, 2}, {LogonForm::A, kLoggedOn, kLogonFailure}}},
    // SiteHostName
    {{{LogonForm::FU, 2, 1},
      {LogonForm::FP, 2, kLogonFailure},
      {LogonForm::S, kLogonFailure, 3},
      {LogonForm::U, kLoggedOn, 4},
      {LogonForm::P, kLoggedOn, 5},
      {LogonForm::A, kLoggedOn, kLogonFailure}}},
    // UserAfterLogon
    {{{LogonForm::FU, 2, 1},
      {LogonForm::FP, 2, kLogonFailure},
      {LogonForm::UH, kLoggedOn, 3},
      {LogonForm::P, kLoggedOn, 4},
      {LogonForm::A, kLoggedOn, kLogonFailure}}},
    // ProxyOpen
    {{{LogonForm::O, 1, 1},
      {LogonForm::U, kLoggedOn, 2},
      {LogonForm::P, kLoggedOn, 3},
      {LogonForm::A, kLoggedOn, kLogonFailure}}},
    // Transparent
    {{{LogonForm::FU, 2, 1},
      {LogonForm::FP, 2, kLogonFailure},
      {LogonForm::U, kLoggedOn, 3},
      {LogonForm::P, kLoggedOn, 4},
      {LogonForm::A, kLoggedOn, kLogonFailure}}},
    // UserWithNoLogon
    {{{LogonForm::UH, kLoggedOn, 1}, {LogonForm::P, kLoggedOn, 2}, {LogonForm::A, kLoggedOn, kLogonFailure}}},
    // UserFireIDatRemotehost
    {{{LogonForm::FUH, 2, 1},
      {LogonForm::FP, 2, kLogonFailure},
      {LogonForm::U, kLoggedOn, 3},
      {LogonForm::P, kLoggedOn, 4},
      {LogonForm::A, kLoggedOn, kLogonFailure}}},
    // UserRemoteIDatRemoteHostFireID
    {{{LogonForm::UHF, kLogonFailure, 1}, {LogonForm::P, kLoggedOn, 2}, {LogonForm::A, kLoggedOn, kLogonFailure}}},
    // UserRemoteIDatFireIDatRemoteHost
    {{{LogonForm::UFH, kLoggedOn, 1}, {LogonForm::PFP, kLoggedOn, 2}, {LogonForm::A, kLoggedOn, kLogonFailure}}},
};

// Login checks the firewall type against this count before it indexes the table, so a new type
// needs a row of its own at the matching position.
constexpr int kSequenceCount = static_cast<int>(sizeof kLogonSequences / sizeof kLogonSequences[0]);

// Builds the command for a step. host is the real server, not the proxy, and carries ":port" when
// the port is not 21: for UH, user joe and port 2121 the line ends in "joe@" followed by the host
// and ":2121".
std::string lineOf(LogonForm form, const CLogonInfo& info, const std::string& host)
{
    switch (form) {
    case LogonForm::U: return kUser + info.Username();
    case LogonForm::P: return kPass + info.Password();
    case LogonForm::A: return kAcct + info.Account();
    case LogonForm::FU: return kUser + info.FwUsername();
    case LogonForm::FP: return kPass + info.FwPassword();
    case LogonForm::S: return kSite + host;
    case LogonForm::UH: return kUser + info.Username() + "@" + host;
    case LogonForm::O: return kOpen + host;
    case LogonForm::FUH: return kUser + info.FwUsername() + "@" + host;
    case LogonForm::UHF: return kUser + info.Username() + "@" + host + " " + info.FwUsername();
    case LogonForm::UFH: return kUser + info.Username() + "@" + info.FwUsername() + "@" + host;
    case LogonForm::PFP: return kPass + info.Password() + "@" + info.FwPassword();
    }
    return std::string();
}

// strtoll over the characters from pos on; 0 when the text ends before pos.
long long numberAt(const std::string& text, std::size_t pos)
{
    return pos < text.size() ? std::strtoll(text.c_str() + pos, nullptr, 10) : 0;
}

std::string decimal(unsigned long long value)
{
    return std::to_string(value);
}

// The parse of a 227 reply: everything up to "(" is skipped, then four address
// numbers and two port bytes separated by commas, closed by ")".
bool parsePassiveReply(const std::string& text, unsigned long& address, unsigned short& port)
{
    // Traced with "227 Entering Passive Mode (192,168,1,2,19,137)": the first four fields make the
    // address 0xC0A80102, and the last two make port 19 * 256 + 137 = 5001.
    std::size_t i = text.find('(');
    if (i == std::string::npos)
        return false;
    unsigned long numbers[6] = {};
    int field = 0;
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            numbers[field] = numbers[field] * 10 + static_cast<unsigned long>(c - '0');
            continue;
        }
        // The sixth number has to be closed by ")", the ones before it by ",". Any other
        // character, a space included, makes the reply unusable.
        const char separator = field == 5 ? ')' : ',';
        if (c != separator)
            return false;
        if (field == 5) {
            // Address and port are written here alone, so a refused reply leaves the caller's
            // variables as they were.
            address = (numbers[0] << 24) + (numbers[1] << 16) + (numbers[2] << 8) + numbers[3];
            port = static_cast<unsigned short>(numbers[4] * 256 + numbers[5]);
            return true;
        }
        ++field;
    }
    return false;
}

// The parse of a 229 reply: the text between "(" and ")" is four times the
// same delimiter (a printable character other than a digit), with the port's
// digits between the third and the fourth.
bool parseExtendedPassiveReply(const std::string& text, unsigned short& port)
{
    const std::size_t open = text.find('(');
    // Makes sure that the three delimiters read below lie inside the text. A typical reply holds
    // "(|||6446|)".
    if (open == std::string::npos || text.size() - open < 6)
        return false;
    const char d = text[open + 1];
    if (d < '!' || d > '~' || (d >= '0' && d <= '9') || text[open + 2] != d || text[open + 3] != d)
        return false;
    unsigned long value = 0;
    std::size_t i = open + 4, digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + static_cast<unsigned long>(text[i] - '0');
        // Stopping here keeps the port within 16 bits and also prevents a long run of digits from
        // overflowing value.
        if (value > 65535)
            return false;
    }
    // Port 0 and a missing number are refused. The length test comes before the reads of the
    // closing delimiter and the ")".
    if (digits == 0 || value == 0 || i + 1 >= text.size() || text[i] != d || text[i + 1] != ')')
        return false;
    port = static_cast<unsigned short>(value);
    return true;
}

} // namespace

// --------------------------------------------------------------- observers

CFTPClient::CNotification::~CNotification() = default;
// Empty bodies let an observer override just the events it wants to hear.
void CFTPClient::CNotification::OnError(const std::string&, const std::string&, unsigned long) {}
void CFTPClient::CNotification::OnDataReceiveBegin() {}
void CFTPClient::CNotification::OnDataReceiveEnd(long) {}
void CFTPClient::CNotification::OnDataChunkReceived(const std::vector<char>&, long) {}
void CFTPClient::CNotification::OnDataChunkSent(const std::vector<char>&, long) {}
void CFTPClient::CNotification::OnDownloadStart(const std::string&, const std::wstring&, long) {}
void CFTPClient::CNotification::OnDownloadEnd(const std::string&, const std::wstring&, long, bool) {}
void CFTPClient::CNotification::OnUploadStart(const std::wstring&, const std::string&, long) {}
void CFTPClient::CNotification::OnUploadEnd(const std::wstring&, const std::string&, long) {}
void CFTPClient::CNotification::OnCommandSent(const std::string&) {}
void CFTPClient::CNotification::OnReplyReceived(const CReply&) {}
void CFTPClient::CNotification::OnTlsState(const nsSocket::CTlsState&) {}

// The 64-bit events pass on to their long counterparts, so an observer written for the older
// signatures keeps working. One that overrides the 64-bit version no longer receives the long one,
// unless it calls this base version.
void CFTPClient::CNotification::OnDataReceiveEnd64(long long llTotalBytes)
{
    OnDataReceiveEnd(saturatedLong(llTotalBytes));
}

void CFTPClient::CNotification::OnDownloadStart64(const std::string& strRemoteFile, const std::wstring& strLocalFile,
                                                  long long llRemoteSize)
{
    OnDownloadStart(strRemoteFile, strLocalFile, saturatedLong(llRemoteSize));
}

void CFTPClient::CNotification::OnDownloadEnd64(const std::string& strRemoteFile, const std::wstring& strLocalFile,
                                                long long llRemoteSize, bool fCallerFlag)
{
    OnDownloadEnd(strRemoteFile, strLocalFile, saturatedLong(llRemoteSize), fCallerFlag);
}

void CFTPClient::CNotification::OnUploadStart64(const std::wstring& strLocalFile, const std::string& strRemoteFile,
                                                long long llLocalSize)
{
    OnUploadStart(strLocalFile, strRemoteFile, saturatedLong(llLocalSize));
}

void CFTPClient::CNotification::OnUploadEnd64(const std::wstring& strLocalFile, const std::string& strRemoteFile,
                                              long long llLocalSize)
{
    OnUploadEnd(strLocalFile, strRemoteFile, saturatedLong(llLocalSize));
}

// ------------------------------------------------------ life and logon

CFTPClient::CFTPClient(nsSocket::IBlockingSocket* apSocket, unsigned int uiTimeout, unsigned int uiBufferSize,
                       unsigned int uiResponseWait)
    : m_pControl(std::make_unique<ControlChannel>(apSocket, uiTimeout, uiBufferSize, uiResponseWait, m_setObservers)),
      m_pData(std::make_unique<DataChannel>(*this, *m_pControl)),
      m_pTransfer(std::make_unique<Transfer>(*this, *m_pControl, *m_pData, m_fTransferInProgress, m_fAbortRequested,
                                             m_fResumeIfPossible))
{}

CFTPClient::~CFTPClient()
{
    if (m_fTransferInProgress)
        Abort();
    if (IsConnected())
        Logout();
    // A logout without a reply leaves the socket open; it must not outlive us.
    if (IsConnected())
        m_pControl->Socket().Cleanup();
}

bool CFTPClient::IsConnected() const
{
    return m_pControl->IsConnected();
}

bool CFTPClient::IsControlProtected() const
{
    return m_pControl->IsSecured();
}

bool CFTPClient::IsDataProtected() const
{
    return m_pControl->IsSecured() && m_pControl->ProtectsData();
}

const nsSocket::CSockAddrStorage& CFTPClient::ControlPeer() const
{
    return m_pControl->Peer();
}

const Failure& CFTPClient::LastFailure() const
{
    return m_pControl->LastFailure();
}

nsSocket::CDeadline& CFTPClient::Deadline() const
{
    return m_pControl->Deadline();
}

void CFTPClient::AttachObserver(CNotification* pObserver)
{
    // Just the pointer is stored; the observer still belongs to the caller. A null pointer is
    // ignored.
    if (pObserver)
        m_setObservers.insert(pObserver);
}

void CFTPClient::DetachObserver(CNotification* pObserver)
{
    if (pObserver)
        m_setObservers.erase(pObserver);
}

bool CFTPClient::Login(const CLogonInfo& loginInfo)
{
    ControlChannel& control = *m_pControl;
    control.ClearFailure();
    m_LastLogonInfo = loginInfo;
    const int type = static_cast<int>(loginInfo.FwType().AsEnum());
    if (type < 0 || type >= kSequenceCount) {
        control.Fail(FailureCause::LogonRefused, kLogonFailed, __LINE__);
        return false;
    }
    const bool viaFirewall = loginInfo.FwType() != CFirewallType::None();
    const std::string& targetHost = viaFirewall ? loginInfo.FwHost() : loginInfo.Hostname();
    const unsigned short targetPort = viaFirewall ? loginInfo.FwPort() : loginInfo.Hostport();

    std::string remoteHost = loginInfo.Hostname();
    if (loginInfo.Hostport() != 21)
        remoteHost += ":" + decimal(loginInfo.Hostport());

    if (IsConnected())
        Logout();
    control.ClearFailure();
    m_Features = CFTPFeatures();
    m_pData->Reset();
    control.PrepareTls(loginInfo, targetHost);
    if (!control.Open(targetHost, targetPort) || !control.StartTlsBeforeGreeting(loginInfo))
        return false;

    CReply reply;
    if (!control.Response(reply))
        return false;
    if (reply.Code()[0] != '2') {
        control.Refused(FailureCause::LogonRefused);
        return false;
    }
    if (!control.StartTlsAfterGreeting(loginInfo))
        return false;

    if (!RunLogonSequence(type, loginInfo, remoteHost) || !control.ProtectDataConnections(loginInfo))
        return false;
    if (ChangeWorkingDirectory(kRootDirectory) != 0) {
        // A logon that cannot reach "/" has not ended.
        Failure failure = control.LastFailure();
        if (failure.cause == FailureCause::RemoteFileRefused)
            failure.cause = FailureCause::LogonRefused;
        control.SetFailure(failure);
        return false;
    }
    if (m_fUseExtensions)
        ReadFeatures();
    return true;
}

bool CFTPClient::RunLogonSequence(int iFirewallType, const CLogonInfo& loginInfo, const std::string& strRemoteHost)
{
    ControlChannel& control = *m_pControl;
    const LogonSequence& sequence = kLogonSequences[iFirewallType];
    CReply reply;
    int step = 0;
    while (step != kLoggedOn) {
        if (step == kLogonFailure) {
            control.Fail(FailureCause::LogonRefused, kLogonFailed, __LINE__);
            return false;
        }
        const LogonStep& current = sequence.steps[step];
        if (!control.Send(lineOf(current.form, loginInfo, strRemoteHost), reply))
            return false;
        const char cls = reply.Code()[0];
        if (cls != '2' && cls != '3') {
            control.Refused(FailureCause::LogonRefused);
            return false;
        }
        step = cls == '2' ? current.next2xx : current.next3xx;
    }
    return true;
}

void CFTPClient::ReadFeatures()
{
    CReply reply;
    if (!m_pControl->Send(kFeat, reply))
        return;
    m_Features.Set(reply.Text());
    // Facts the server can send but does not by default are asked for.
    const std::string facts = m_Features.Mlst() ? factsToSelect(m_Features.MlstFacts()) : std::string();
    if (!facts.empty())
        SimpleCommand(kOptsMlst + facts);
    // Servers that offer UTF8 use UTF-8 names (RFC 2640) whatever they answer
    // to OPTS; the OPTS only switches on those that wait to be asked.
    if (m_Features.Utf8()) {
        SimpleCommand(kOptsUtf8On);
        m_pControl->SetUtf8Names(true);
    }
    // What FEAT and OPTS answered is no failure of the logon.
    m_pControl->ClearFailure();
}

int CFTPClient::Logout()
{
    return m_pControl->Quit();
}

// Maps the reply to 0 for done, 1 for refused by the server and -1 for anything unexpected. 1xx
// and 3xx count as unexpected, so commands for which they are regular replies do their own check.
int CFTPClient::SimpleErrorCheck(const CReply& Reply) const
{
    switch (Reply.Code()[0]) {
    case '2': return 0;
    case '4':
    case '5': return 1;
    default: return -1;
    }
}

// ---------------------------------------------------------------- commands

int CFTPClient::Refusal(const CReply& Reply) const
{
    const int result = SimpleErrorCheck(Reply);
    if (result != 0)
        m_pControl->Refused(result == 1 ? FailureCause::RemoteFileRefused : FailureCause::ProtocolError);
    return result;
}

int CFTPClient::SimpleCommand(const std::string& strCommand) const
{
    CReply reply;
    if (!m_pControl->Send(strCommand, reply))
        return -1;
    return Refusal(reply);
}

int CFTPClient::ChangeWorkingDirectory(const std::string& strDirectory) const
{
    return SimpleCommand(kCwd + strDirectory);
}

int CFTPClient::ChangeToParentDirectory() const
{
    return SimpleCommand(kCdup);
}

int CFTPClient::MakeDirectory(const std::string& strDirectory) const
{
    return SimpleCommand(kMkd + strDirectory);
}

int CFTPClient::RemoveDirectoryA(const std::string& strDirectory) const
{
    return SimpleCommand(kRmd + strDirectory);
}

int CFTPClient::Delete(const std::string& strFile) const
{
    return SimpleCommand(kDele + strFile);
}

int CFTPClient::Rename(const std::string& strOldName, const std::string& strNewName) const
{
    CReply reply;
    if (!m_pControl->Send(kRnfr + strOldName, reply))
        return -1;
    const char cls = reply.Code()[0];
    if (cls != '3') {
        const bool refused = cls == '4' || cls == '5';
        m_pControl->Refused(refused ? FailureCause::RemoteFileRefused : FailureCause::ProtocolError);
        return refused ? 1 : -1;
    }
    return SimpleCommand(kRnto + strNewName);
}

int CFTPClient::PrintWorkingDirectory() const
{
    return SimpleCommand(kPwd);
}

int CFTPClient::System() const
{
    return SimpleCommand(kSyst);
}

int CFTPClient::Noop() const
{
    return SimpleCommand(kNoop);
}

int CFTPClient::Status(const std::string& strPath) const
{
    // Without a path the bare word is sent, with no trailing space. The parentheses make a
    // std::string first, as two plain character pointers cannot be added.
    return SimpleCommand(strPath.empty() ? std::string(kStat) : kStat + (" " + strPath));
}

int CFTPClient::Help(const std::string& strTopic) const
{
    return SimpleCommand(strTopic.empty() ? std::string(kHelp) : kHelp + (" " + strTopic));
}

int CFTPClient::SiteParameters(const std::string& strCmd) const
{
    return SimpleCommand(kSite + strCmd);
}

int CFTPClient::StructureMount(const std::string& strPath) const
{
    return SimpleCommand(kSmnt + strPath);
}

int CFTPClient::Reinitialize() const
{
    CReply reply;
    if (!m_pControl->Send(kRein, reply))
        return -1;
    // Service ready later: the second reply decides, and only 2xx counts.
    const bool later = reply.Code()[0] == '1';
    if (later && !m_pControl->Response(reply))
        return -1;
    const int result = Refusal(reply);
    return later && result != 0 ? -1 : result;
}

// During a transfer it leaves a request for the transfer to act on and returns 0 at once.
// Otherwise it clears an old request and sends ABOR.
int CFTPClient::Abort() const
{
    if (m_fTransferInProgress) {
        m_fAbortRequested = true;
        return 0;
    }
    m_fAbortRequested = false;
    return SimpleCommand(kAbor);
}

int CFTPClient::Passive(unsigned long& ulIpAddress, unsigned short& ushPort) const
{
    CReply reply;
    if (!m_pControl->Send(kPasv, reply))
        return -1;
    if (reply.Code()[0] == '2') {
        unsigned long address = 0;
        unsigned short port = 0;
        if (!parsePassiveReply(reply.Text(), address, port)) {
            m_pControl->Refused(FailureCause::ProtocolError);
            return -1;
        }
        ulIpAddress = address;
        ushPort = port;
    }
    return Refusal(reply);
}

int CFTPClient::DataPort(const std::string& strHostIP, unsigned short ushPort) const
{
    std::string line = kPort + strHostIP + "," + decimal(ushPort / 256u) + "," + decimal(ushPort % 256u);
    std::replace(line.begin(), line.end(), '.', ',');
    return SimpleCommand(line);
}

int CFTPClient::ExtendedPassive(unsigned short& ushPort) const
{
    CReply reply;
    if (!m_pControl->Send(kEpsv, reply))
        return -1;
    if (reply.Code()[0] == '2') {
        unsigned short port = 0;
        if (!parseExtendedPassiveReply(reply.Text(), port)) {
            m_pControl->Refused(FailureCause::ProtocolError);
            return -1;
        }
        ushPort = port;
    }
    return Refusal(reply);
}

int CFTPClient::ExtendedDataPort(const nsSocket::CSockAddrStorage& address) const
{
    if (address.IsEmpty())
        return -1;
    const char* protocol = address.IsIPv6() ? kEprtIPv6 : kEprtIPv4;
    return SimpleCommand(
        kEprt + ("|" + std::string(protocol) + "|" + address.NumericHost() + "|" + decimal(address.Port()) + "|"));
}

int CFTPClient::RepresentationType(const CRepresentation& repType, unsigned long dwSize) const
{
    std::string line = kType;
    switch (repType.Type().AsEnum()) {
    case CType::tyASCII: line += "A"; break;
    case CType::tyEBCDIC: line += "E"; break;
    case CType::tyImage: line += "I"; break;
    case CType::tyLocalByte: line += "L " + decimal(dwSize); break;
    default: return -1;
    }
    if (repType.Type() == CType::tyASCII || repType.Type() == CType::tyEBCDIC) {
        switch (repType.Format().AsEnum()) {
        case CTypeFormat::tfNonPrint: line += " N"; break;
        case CTypeFormat::tfTelnetFormat: line += " T"; break;
        case CTypeFormat::tfCarriageControl: line += " C"; break;
        default: break;
        }
    }
    const int result = SimpleCommand(line);
    // Non-print is the default format, so "TYPE A" means "TYPE A N": a server
    // that takes only the short form (pyftpdlib) gets it after a refusal.
    if (result == 1 && repType.Type() == CType::tyASCII && repType.Format() == CTypeFormat::tfNonPrint)
        return SimpleCommand(kType + std::string("A"));
    return result;
}

int CFTPClient::FileStructure(const CStructure& crStructure) const
{
    switch (crStructure.AsEnum()) {
    case CStructure::scFile: return SimpleCommand(kStru + std::string("F"));
    case CStructure::scRecord: return SimpleCommand(kStru + std::string("R"));
    case CStructure::scPage: return SimpleCommand(kStru + std::string("P"));
    default: return -1;
    }
}

int CFTPClient::TransferMode(const CTransferMode& crTransferMode) const
{
    switch (crTransferMode.AsEnum()) {
    case CTransferMode::tmStream: return SimpleCommand(kMode + std::string("S"));
    case CTransferMode::tmBlock: return SimpleCommand(kMode + std::string("B"));
    case CTransferMode::tmCompressed: return SimpleCommand(kMode + std::string("C"));
    default: return -1;
    }
}

int CFTPClient::Allocate(int iReserveBytes, const int* piMaxPageOrRecordSize) const
{
    std::string line = kAllo + decimal(static_cast<std::uint32_t>(iReserveBytes));
    // The second number is optional: 1000 bytes with records of 512 give "ALLO 1000 R 512", and a
    // null pointer leaves out the second part.
    if (piMaxPageOrRecordSize)
        line += kAlloRecord + decimal(static_cast<std::uint32_t>(*piMaxPageOrRecordSize));
    return SimpleCommand(line);
}

int CFTPClient::Restart(unsigned long dwPosition) const
{
    return Restart64(dwPosition);
}

int CFTPClient::Restart64(unsigned long long ullPosition) const
{
    CReply reply;
    if (!m_pControl->Send(kRest + decimal(ullPosition), reply))
        return -1;
    switch (reply.Code()[0]) {
    case '3': return 0;
    case '4':
    case '5': m_pControl->Refused(FailureCause::RemoteFileRefused); return 1;
    default: m_pControl->Refused(FailureCause::ProtocolError); return -1;
    }
}

int CFTPClient::FileSize(const std::string& strPath, long& lSize) const
{
    // Starts from the caller's value, so lSize keeps it when no reply arrives.
    long long size = lSize;
    const int result = FileSize(strPath, size);
    lSize = saturatedLong(size);
    return result;
}

int CFTPClient::FileSize(const std::string& strPath, long long& llSize) const
{
    CReply reply;
    // An accepted TYPE I is remembered, so that the Image transfer that
    // follows does not send it a second time; after anything else the
    // server's TYPE is unknown.
    if (m_pControl->Send(kTypeImage, reply) && reply.Code()[0] == '2')
        m_pControl->RememberRepresentation(CRepresentation(CType::Image()));
    else
        m_pControl->ForgetRepresentation();
    if (!m_pControl->Send(kSize + strPath, reply))
        return -1;
    llSize = numberAt(reply.Text(), 4);
    return Refusal(reply);
}

int CFTPClient::FileModificationTime(const std::string& strPath, std::string& strModificationTime) const
{
    strModificationTime.clear();
    CReply reply;
    if (!m_pControl->Send(kMdtm + strPath, reply))
        return -1;
    const std::string& text = reply.Text();
    if (text.size() >= 18) {
        std::string time = text.substr(4);
        const std::size_t dot = time.find('.');
        if (dot != std::string::npos)
            time.erase(dot);
        if (time.size() == 14)
            strModificationTime = time;
    }
    if (strModificationTime.empty()) {
        m_pControl->Refused(reply.Code()[0] == '2' ? FailureCause::ProtocolError : FailureCause::RemoteFileRefused);
        return -1;
    }
    return Refusal(reply);
}

int CFTPClient::FileModificationTime(const std::string& strPath, std::int64_t& llUtcSeconds) const
{
    CReply reply;
    if (!m_pControl->Send(kMdtm + strPath, reply))
        return -1;
    return ModificationTimeOf(reply, llUtcSeconds);
}

int CFTPClient::ModificationTimeOf(const CReply& reply, std::int64_t& llUtcSeconds) const
{
    const int result = Refusal(reply);
    if (result != 0)
        return result;
    const std::string& text = reply.Text();
    std::int64_t seconds = 0;
    if (text.size() < 4 || !CFTPListParse::ParseMlsdTime(text.data() + 4, text.size() - 4, seconds)) {
        m_pControl->Refused(FailureCause::ProtocolError);
        return -1;
    }
    llUtcSeconds = seconds;
    return 0;
}

bool CFTPClient::FileModificationTimes(const std::vector<std::string>& vstrPaths,
                                       std::vector<std::int64_t>& vllUtcSeconds) const
{
    vllUtcSeconds.assign(vstrPaths.size(), -1);
    std::vector<std::string> lines;
    std::size_t sent = 0;
    for (std::size_t got = 0; got < vstrPaths.size(); ++got) {
        while (sent < vstrPaths.size() && sent - got + kTimesPerWrite <= kTimesInFlight) {
            lines.clear();
            for (; sent < vstrPaths.size() && lines.size() < kTimesPerWrite; ++sent)
                lines.push_back(kMdtm + vstrPaths[sent]);
            if (!m_pControl->Send(lines.data(), lines.size()))
                return false;
        }
        CReply reply;
        if (!m_pControl->Response(reply))
            return false;
        std::int64_t seconds = -1;
        if (ModificationTimeOf(reply, seconds) == 0)
            vllUtcSeconds[got] = seconds;
    }
    // A refusal of one path is no failure of the whole.
    m_pControl->ClearFailure();
    return true;
}

namespace {

// The hash commands in the order they are tried: HASH names its algorithm in
// the reply; each X command has its own.
struct HashCommand {
    bool (CFTPFeatures::*offered)() const;
    const char* command;
    const char* algorithm; // null: named by the reply
};
const HashCommand kHashCommands[] = {
    {&CFTPFeatures::Hash, "HASH ", nullptr},   {&CFTPFeatures::Xsha256, "XSHA256 ", "SHA-256"},
    {&CFTPFeatures::Xsha1, "XSHA1 ", "SHA-1"}, {&CFTPFeatures::Xmd5, "XMD5 ", "MD5"},
    {&CFTPFeatures::Xcrc, "XCRC ", "CRC32"},
};

// The hex digits of each algorithm's hash.
const struct {
    const char* algorithm;
    std::size_t digits;
} kHashDigits[] = {{"SHA-512", 128}, {"SHA-256", 64}, {"SHA-1", 40}, {"MD5", 32}, {"CRC32", 8}};

std::size_t hashDigits(const std::string& algorithm)
{
    for (const auto& row : kHashDigits)
        if (algorithm == row.algorithm)
            return row.digits;
    return 0;
}

// The hex word, in lower case, when it has the algorithm's length.
bool hexWord(const std::string& word, std::size_t digits, std::string& hex)
{
    if (digits == 0 || word.size() != digits)
        return false;
    std::string lower;
    for (char c : word) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    hex = lower;
    return true;
}

} // namespace

int CFTPClient::FileHash(const std::string& strPath, std::string& strAlgorithm, std::string& strHex) const
{
    for (const HashCommand& row : kHashCommands) {
        if (!(m_Features.*row.offered)())
            continue;
        CReply reply;
        if (!m_pControl->Send(row.command + strPath, reply))
            return -1;
        const int result = Refusal(reply);
        if (result != 0)
            return result;
        std::string text = reply.Text();
        text = text.substr(0, text.find_first_of("\r\n"));
        std::vector<std::string> words;
        for (std::size_t start = 4; start < text.size();) {
            const std::size_t end = std::min(text.find(' ', start), text.size());
            if (end > start)
                words.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        const std::string algorithm = row.algorithm != nullptr ? row.algorithm : words.empty() ? "" : words[0];
        const std::size_t at = row.algorithm != nullptr ? 0 : 2;
        if (words.size() <= at || !hexWord(words[at], hashDigits(algorithm), strHex)) {
            m_pControl->Refused(FailureCause::ProtocolError);
            return -1;
        }
        strAlgorithm = algorithm;
        return 0;
    }
    return -1;
}

int CFTPClient::CompareFileHash(const std::string& strRemoteFile, const std::wstring& strLocalFile,
                                std::string& strAlgorithm) const
{
    std::string algorithm, hex;
    if (FileHash(strRemoteFile, algorithm, hex) != 0)
        return -1;
    const std::string local = parts::ContentHash::OfFile(strLocalFile, algorithm);
    if (local.empty())
        return -1;
    strAlgorithm = algorithm;
    return local == hex ? 0 : 1;
}

int CFTPClient::SetModificationTime(const std::string& strPath, std::int64_t llUtcSeconds) const
{
    // 253402300799: 9999-12-31 23:59:59, the last time of four year digits.
    if (llUtcSeconds < 0 || llUtcSeconds > 253402300799LL)
        return -1;
    // Days to a civil date (proleptic Gregorian), so that no time zone or C
    // library function takes part.
    const std::int64_t days = llUtcSeconds / 86400, rest = llUtcSeconds % 86400;
    const std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d ", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day), static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return SimpleCommand(kMfmt + std::string(stamp) + strPath);
}

int CFTPClient::FileModificationTime(const std::string& strPath, tm& tmModificationTime) const
{
    std::string time;
    const int result = FileModificationTime(strPath, time);
    // Cleared in any case, so a failed query does not leave an old time behind.
    tmModificationTime = tm{};
    if (result == 0) {
        // Cuts a field out of the time and reads it as decimal: slice(8, 2) of "20240131120000"
        // gives 12. Base 10 is stated so that a leading zero, as in "08", is not taken for octal.
        auto slice = [&time](std::size_t pos, std::size_t n) {
            return static_cast<int>(std::strtol(time.substr(pos, n).c_str(), nullptr, 10));
        };
        tmModificationTime.tm_year = slice(0, 4);
        tmModificationTime.tm_mon = slice(4, 2);
        tmModificationTime.tm_mday = slice(6, 2);
        tmModificationTime.tm_hour = slice(8, 2);
        tmModificationTime.tm_min = slice(10, 2);
        tmModificationTime.tm_sec = slice(12, std::string::npos);
    }
    return result;
}

// ---------------------------------------------------------------- transfers

bool CFTPClient::ExecuteDatachannelCommand(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                                           const CRepresentation& representation, bool fPasv,
                                           unsigned long dwByteOffset, ITransferNotification* pObserver,
                                           CReply& Reply) const
{
    return ExecuteDatachannelCommand64(crDatachannelCmd, strPath, representation, fPasv, dwByteOffset, pObserver,
                                       Reply);
}

bool CFTPClient::ExecuteDatachannelCommand64(const CDatachannelCmd& crDatachannelCmd, const std::string& strPath,
                                             const CRepresentation& representation, bool fPasv,
                                             unsigned long long ullByteOffset, ITransferNotification* pObserver,
                                             CReply& Reply) const
{
    m_pControl->ClearFailure();
    return m_pTransfer->Execute(crDatachannelCmd, strPath, representation, fPasv,
                                m_pTransfer->RestartFor(crDatachannelCmd, ullByteOffset), pObserver, Reply);
}

bool CFTPClient::DownloadFile(const std::string& strRemoteFile, const std::wstring& strLocalFile, CReply& Reply,
                              bool fCallerFlag, const CRepresentation& repType, bool fPasv) const
{
    return m_pTransfer->DownloadFile(strRemoteFile, strLocalFile, Reply, fCallerFlag, repType, fPasv);
}

bool CFTPClient::UploadFile(const std::wstring& strLocalFile, const std::string& strRemoteFile, CReply& Reply,
                            bool fStoreUnique, const CRepresentation& repType, bool fPasv) const
{
    return m_pTransfer->UploadFile(strLocalFile, strRemoteFile, Reply, fStoreUnique, repType, fPasv);
}

bool CFTPClient::Download(const std::string& strRemoteFile, CDataSink& sink, long long llOffset, bool fPasv,
                          const CRepresentation& repType) const
{
    return m_pTransfer->Download(strRemoteFile, -1, sink, llOffset, fPasv, repType);
}

bool CFTPClient::DownloadOfSize(const std::string& strRemoteFile, long long llSize, CDataSink& sink, long long llOffset,
                                bool fPasv, const CRepresentation& repType) const
{
    return m_pTransfer->Download(strRemoteFile, std::max(llSize, 0LL), sink, llOffset, fPasv, repType);
}

bool CFTPClient::DownloadRange(const std::string& strRemoteFile, CDataSink& sink, long long llOffset,
                               long long llLength, bool fPasv, const CRepresentation& repType) const
{
    return m_pTransfer->DownloadRange(strRemoteFile, sink, llOffset, llLength, fPasv, repType);
}

bool CFTPClient::Upload(CDataSource& source, const std::string& strRemoteFile, long long llOffset, bool fStoreUnique,
                        bool fPasv, const CRepresentation& repType) const
{
    return m_pTransfer->Upload(source, strRemoteFile, llOffset, fStoreUnique, fPasv, repType);
}

bool CFTPClient::UploadRestarted(CDataSource& source, const std::string& strRemoteFile, long long llOffset, bool fPasv,
                                 const CRepresentation& repType) const
{
    return m_pTransfer->Upload(source, strRemoteFile, llOffset, false, fPasv, repType, true);
}

const CTransferCounts& CFTPClient::LastTransfer() const
{
    return m_pTransfer->LastCounts();
}

} // namespace nsFTP
