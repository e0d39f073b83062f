// One-call FTP transfers: the free functions and CFTPClient::FtpPut / FtpGet.
#include <tarntools/ftp/FTPOneCall.h>

#include <tarntools/core/TarnConvert.h>
#include <tarntools/files/FileName.h>
#include <tarntools/ftp/FTPClient.h>

#include "platform/FileSystem.h"
#include "platform/NativeName.h"
#include "platform/Time.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace nsFTP {
namespace {

constexpr unsigned kTimeout = 10;
constexpr unsigned kBufferSize = 2048;
constexpr unsigned kResponseWait = 0;
constexpr unsigned kSettleMilliseconds = 1;
constexpr unsigned short kDefaultPort = 21;

const char* const kAnonymousUser = "anonymous";
const char* const kDefaultAnonymousPassword = "tarntools@localhost";

const char* const kNoServer = "No server defined\n";
const char* const kCouldNotOpen = "Could not open IP %s\n";
const char* const kUploaded = "Upload file %s to %s\n";
const char* const kCouldNotUpload = "Could not upload file %s to %s\n%s";
const char* const kLoginFailed = "Login failed\n";
const char* const kNotFound = "Could not found file for download\n";
const char* const kCannotCreateFolder = "Can't create folder '%s'\n";
const char* const kDownloaded = "Download '%s' to '%s' %dkbytes\n";
const char* const kCouldNotDownload = "Could not download '%s' to '%s'\n%s";
const wchar_t* const kTempName = L".temp";
const char* const kModeRead = "rb";

// Error numbers of FtpPut and FtpGet.
constexpr int kDone = 0;
constexpr int kNotDone = 1;
// Given by FtpGet alone, when the local folder can be neither entered nor made; a null or empty
// folder argument gives kNotDone.
constexpr int kNoFolder = 2;

// Held in a function so that it is built on first use, even when that happens while other static
// objects are still being set up. All one-call transfers of the process share it.
std::string& anonymousPassword()
{
    static std::string password = kDefaultAnonymousPassword;
    return password;
}

unsigned short& oneCallPort()
{
    static unsigned short port = kDefaultPort;
    return port;
}

TARNTOOLS_PRINTF_FORMAT(1, 2) std::string format(const char* pattern, ...);

// Runs vsnprintf twice: once without a buffer to learn the length, once to write. An argument list
// cannot be read again after the first pass, hence the copy. For kCouldNotOpen with "h" the length
// is 20; the second call gets 21 to make room for the terminator, which lands on the string's own.
// A formatting error gives an empty text.
std::string format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&text[0], text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

// Port and password are read at the time of the call, so a changed setting affects later logons
// and not a session already open.
CLogonInfo anonymousLogon(const char* host)
{
    return CLogonInfo(host, oneCallPort(), kAnonymousUser, anonymousPassword(), "");
}

std::unique_ptr<CFTPClient> oneCallClient()
{
    return std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), kTimeout, kBufferSize,
                                        kResponseWait);
}

// Remembers the text of the last reply while it is attached.
struct LastReply : CFTPClient::CNotification {
    // Each reply overwrites the one before. The callers detach this object before Logout, so the
    // text they report belongs to the transfer and not to the farewell.
    std::string text;
    void OnReplyReceived(const CReply& reply) override { text = reply.Text(); }
};

// Whether the local file of an upload can be read (a regular file); the
// system's message in why when it cannot.
bool uploadReadable(const wchar_t* localFile, std::string& why)
{
    CFile file;
    if (file.Open(localFile, kModeRead))
        return true;
    // Fetched straight after the failed open, before another system call can replace the error.
    why = tarntools::platform::lastErrorMessage();
    return false;
}

// A local name made absolute against the current directory, so that it keeps
// naming the same file after the directory changes (unchanged when the current
// directory cannot be read), in FileName's form.
std::wstring absoluteName(const std::wstring& name)
{
    const std::wstring current = tarntools::platform::currentDirectory();
    if (tarntools::platform::isAbsoluteName(name) || current.empty())
        return name;
    // With the current directory "/home/u", the name "out/a.txt" becomes "/home/u/out/a.txt".
    return tarnsdll::FileName(current + L"/" + name).WString();
}

// The folder part of a local name (up to and including its last separator)
// made the current directory; missing folders of an absolute name (a drive
// letter on Windows) are created one by one from its root.
bool makeFolderCurrent(const std::wstring& target)
{
    const wchar_t* const separators = tarntools::platform::nameSeparators();
    const std::size_t slash = target.find_last_of(separators);
    // The separator is kept: "/a/b/c.txt" gives "/a/b/". A bare name gives an empty folder.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    if (!folder.empty() && tarntools::platform::changeDirectory(folder))
        return true;
    std::wstring root;
    std::size_t start = 0;
    // From the root on, each part is a single name taken relative to the folder just entered, so
    // the walk has to begin there.
    if (!tarntools::platform::splitRoot(folder, root, start) || !tarntools::platform::changeDirectory(root))
        return false;
    // For "/a/b/" with start at 1, the parts are "a" and then "b", and start reaches 5, the size,
    // which ends the loop. Without a closing separator the last part runs to the end of the text,
    // as substr cuts an overlong count.
    while (start < folder.size()) {
        const std::size_t end = folder.find_first_of(separators, start);
        const std::wstring part = folder.substr(start, end - start);
        start = end == std::wstring::npos ? folder.size() : end + 1;
        // Doubled separators give empty parts, which are skipped. A folder is made only when it
        // cannot be entered, so existing ones are left alone.
        if (part.empty() || tarntools::platform::changeDirectory(part))
            continue;
        // A failure here leaves the process in the last folder it entered, and folders already
        // made stay.
        if (!tarntools::platform::makeFolder(part) || !tarntools::platform::changeDirectory(part))
            return false;
    }
    return true;
}

} // namespace

void SetAnonymousPassword(const std::string& password)
{
    anonymousPassword() = password;
}

// The reference is to the shared setting itself, so it shows later calls of SetAnonymousPassword;
// copy the text to keep the present value.
const std::string& AnonymousPassword()
{
    return anonymousPassword();
}

void SetOneCallPort(unsigned short port)
{
    oneCallPort() = port;
}

unsigned short OneCallPort()
{
    return oneCallPort();
}

int FtpGetFile(const char* host, const char* user, const char* password, const char* remoteFile,
               const wchar_t* localFile)
{
    // The password is not tested, because a null one is allowed and selects the anonymous logon
    // below.
    if (host == nullptr || user == nullptr || remoteFile == nullptr || localFile == nullptr)
        return -1;
    const tarnsdll::FileName local(localFile);
    if (local.Exist())
        local.Delete();

    std::unique_ptr<CFTPClient> client = oneCallClient();
    // An empty user or password counts as none here, whereas FtpWriteFile goes anonymous only when
    // one of them is null.
    const bool named = user[0] != '\0' && password != nullptr && password[0] != '\0';
    const CLogonInfo logon = named ? CLogonInfo(host, oneCallPort(), user, password, "") : anonymousLogon(host);
    if (!client->Login(logon))
        return -1;
    tarntools::platform::sleepMilliseconds(kSettleMilliseconds);
    CReply reply;
    const bool done = client->DownloadFile(remoteFile, localFile, reply, true, CRepresentation(CType::Image()), false);
    client->Logout();
    tarntools::platform::sleepMilliseconds(kSettleMilliseconds);
    return done ? 0 : -1;
}

int FtpWriteFile(const char* host, const char* user, const char* password, const wchar_t* localFile,
                 const char* remoteName, const char* remoteFolder)
{
    if (host == nullptr || remoteName == nullptr || localFile == nullptr)
        return -1;
    // Checked before logging on: the remote file is deleted before the upload.
    std::string why;
    if (!uploadReadable(localFile, why))
        return -1;
    std::unique_ptr<CFTPClient> client = oneCallClient();
    const bool named = user != nullptr && password != nullptr;
    const CLogonInfo logon = named ? CLogonInfo(host, oneCallPort(), user, password, "") : anonymousLogon(host);
    if (!client->Login(logon))
        return -1;
    if (remoteFolder != nullptr && remoteFolder[0] != '\0') {
        // The result is not tested, since making a folder that already exists is normally refused
        // and is no reason to stop.
        client->MakeDirectory(remoteFolder);
        client->ChangeWorkingDirectory(remoteFolder);
    }
    // Comes after the change of folder, because a relative remoteName is resolved there. The
    // result is ignored: on a first upload there is nothing to delete.
    client->Delete(remoteName);
    tarntools::platform::sleepMilliseconds(kSettleMilliseconds);
    client->SetResumeMode(false);
    CReply reply;
    const bool done = client->UploadFile(localFile, remoteName, reply, false, CRepresentation(CType::Image()), false);
    client->Logout();
    tarntools::platform::sleepMilliseconds(kSettleMilliseconds);
    return done ? 0 : -1;
}

// Runs a whole anonymous session on this client, from Login to Logout. The outcome is reported
// only through error and message, both reset first so that nothing from an earlier call remains.
void CFTPClient::FtpPut(const char* host, const wchar_t* localFile, const char* remoteFile, std::string& message,
                        int& error, CNotification* pObserver)
{
    error = kDone;
    message.clear();
    if (host == nullptr || host[0] == '\0' || localFile == nullptr || remoteFile == nullptr) {
        error = kNotDone;
        message = kNoServer;
        return;
    }
    std::string localName;
    tarnsdll::TarnConvert::UTF16_to_CP(localFile, localName);
    std::string why;
    // Tested before Login, so an unreadable file costs no connection. The system's message fills
    // the place that the server's last reply takes when the upload itself fails.
    if (!uploadReadable(localFile, why)) {
        error = kNotDone;
        message = format(kCouldNotUpload, localName.c_str(), remoteFile, why.c_str());
        return;
    }
    if (!Login(anonymousLogon(host))) {
        error = kNotDone;
        message = format(kCouldNotOpen, host);
        return;
    }
    AttachObserver(pObserver);
    LastReply lastReply;
    AttachObserver(&lastReply);
    CReply reply;
    const bool done = UploadFile(localFile, remoteFile, reply, false, CRepresentation(CType::Image()), false);
    // The client was given the address of a local object, so it has to be detached before this
    // function returns. Its text stays usable for the message below.
    DetachObserver(&lastReply);

    if (done) {
        message = format(kUploaded, localName.c_str(), remoteFile);
    } else {
        error = kNotDone;
        message = format(kCouldNotUpload, localName.c_str(), remoteFile, lastReply.text.c_str());
    }
    // Detached before Logout and attached after Login, so the caller's observer hears the transfer
    // but not the session around it.
    DetachObserver(pObserver);
    Logout();
}

void CFTPClient::FtpGet(const char* host, const wchar_t* remoteFile, const char* localFolder, std::string& message,
                        int& error, CNotification* pObserver, bool fCallerFlag)
{
    error = kDone;
    message.clear();
    if (host == nullptr || host[0] == '\0' || remoteFile == nullptr) {
        error = kNotDone;
        message = kNoServer;
        return;
    }
    // Without a folder the target would be a name in the root folder.
    if (localFolder == nullptr || localFolder[0] == '\0') {
        error = kNotDone;
        message = format(kCannotCreateFolder, "");
        return;
    }
    if (!Login(anonymousLogon(host))) {
        error = kNotDone;
        message = kLoginFailed;
        return;
    }

    tarnsdll::FileName namePart(remoteFile), folderPart(remoteFile);
    namePart.RemovePath();
    folderPart.RemoveName();
    std::string remoteFolder = folderPart.c_str();
    if (remoteFolder.empty()) {
        remoteFolder = "/";
    } else {
        // Brings the folder to one form, with a leading slash and no closing one: "pub/docs/"
        // becomes "/pub/docs", while "/" alone stays as it is.
        if (remoteFolder[0] != '/')
            remoteFolder.insert(0, "/");
        if (remoteFolder.size() > 1 && remoteFolder.back() == '/')
            remoteFolder.pop_back();
    }
    ChangeWorkingDirectory(remoteFolder);

    // A listing that fails finds nothing.
    TFTPFileStatusShPtrVec listing;
    // The empty path asks for the current remote folder, so the change of directory has to come
    // first.
    if (!List("", listing, false))
        listing.clear();
    // The exact name wins; a name that differs in case only is the fallback.
    const CFTPFileStatus* found = nullptr;
    for (const TFTPFileStatusShPtr& entry : listing) {
        const tarnsdll::FileName name(entry->Name());
        if (name.WString() == namePart.WString()) {
            found = entry.get();
            break;
        }
        // Only the first such name is kept, and the search goes on. For "A.txt" among "a.TXT",
        // "a.txt" and "A.txt", the first is noted and the third then replaces it.
        if (found == nullptr && name == namePart)
            found = entry.get();
    }
    if (found == nullptr) {
        error = kNotDone;
        message = kNotFound;
        Logout();
        return;
    }

    // The local folder as the caller gave it, then the system's separator (a
    // backslash on Windows) and the name: the target that the messages name.
    std::wstring targetText;
    tarnsdll::TarnConvert::CP_to_UTF16(localFolder, targetText);
    // Either slash counts as a closing separator, so "out" and "out/" lead to the same target.
    if (targetText.back() != L'/' && targetText.back() != L'\\')
        targetText += tarntools::platform::nativeSeparators(L"/");
    targetText += namePart.WString().empty() ? std::wstring(kTempName) : namePart.WString();
    std::string shownTarget;
    tarnsdll::TarnConvert::UTF16_to_CP(targetText.c_str(), shownTarget);
    // Resolved first: a relative target would otherwise be taken from inside
    // the folder it names.
    tarnsdll::FileName target;
    target = tarntools::platform::nativeSeparators(absoluteName(targetText));
    // This changes the current directory of the whole process, and it is not changed back on
    // return.
    if (!makeFolderCurrent(targetText)) {
        error = kNoFolder;
        message = format(kCannotCreateFolder, shownTarget.c_str());
        Logout();
        return;
    }

    AttachObserver(pObserver);
    std::string remotePath = remoteFolder;
    if (remotePath.back() != '/')
        remotePath += '/';
    // The server's spelling is used, so a match that differs in case still names the real remote
    // file; the local file keeps the spelling the caller asked for.
    remotePath += found->Name();
    // Done only once the remote file was found in the listing and the local folder entered, so a
    // request for a missing file leaves an older copy in place.
    if (target.Exist())
        target.Delete();

    LastReply lastReply;
    AttachObserver(&lastReply);
    CReply reply;
    const bool done = DownloadFile(remotePath, target.WString(), reply, fCallerFlag, CRepresentation(CType::Image()),
                                   false);
    DetachObserver(&lastReply);
    if (done) {
        // Whole kilobytes, rounded down: 5000 bytes show as 4. The cast matches the %d of the
        // pattern, as Size64 is a 64-bit value.
        message = format(kDownloaded, remotePath.c_str(), shownTarget.c_str(),
                         static_cast<int>(found->Size64() / 1024));
    } else {
        error = kNotDone;
        message = format(kCouldNotDownload, remotePath.c_str(), shownTarget.c_str(), lastReply.text.c_str());
    }
    DetachObserver(pObserver);
    Logout();
}

} // namespace nsFTP
