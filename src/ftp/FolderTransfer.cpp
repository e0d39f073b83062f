// A folder tree between a local folder and a server's folder: the two
// listings, the plan's steps carried out through part files.
#include <tarntools/ftp/FolderTransfer.h>

#include <tarntools/core/TarnConvert.h>
#include <tarntools/files/RemoteName.h>

#include "ftp/ContentHash.h"
#include "ftp/Utf8Character.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/PartFile.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

namespace nsFTP {
namespace {

const char* const kUtf8 = "UTF-8";
const char* const kLocalNotUtf8 = "the local name has no UTF-8 form";
const char* const kNameNotUtf8 = "the name is not UTF-8, or not text of the code page";
const char* const kNotListed = "the folder could not be listed";
const char* const kCannotMake = "the folder cannot be made";
const char* const kCannotOpenPart = "the part file cannot be opened";
const char* const kCannotWrite = "the part file cannot be written";
const char* const kCannotOpen = "the local file cannot be opened";
const char* const kCannotRename = "the finished file cannot take its name";
const char* const kCannotDelete = "the local entry cannot be deleted";
const char* const kShort = "the file arrived with a size other than its listed one";
const char* const kRefusedStep = "the entry is refused";
const char* const kRemoteRefused = "the server refused the step";
const char* const kHashDiffers = "the server's hash of the file differs from the bytes that arrived";
const char* const kLinkLoop = "the link leads into a folder it is in (a loop): not followed";
const char* const kFolderListed = "the server lists a folder already listed (a loop): not entered";
const char* const kTooDeep = "the folder lies more than 64 levels deep: not entered";

// Folders deeper than this are refused, so that a listing ends even on a
// server that follows links without saying so and gives no unique fact to
// tell a folder seen before. Real trees stay far above it (a Windows path of
// 260 characters holds fewer levels), and the recursion's stack stays small.
constexpr std::size_t kMostDepth = 64;

// What a step's failure says when the client gave no text of its own.
struct CauseText {
    FailureCause cause;
    const char* text;
};
const CauseText kCauseTexts[] = {
    {FailureCause::ConnectionClosed, "the connection was closed"},
    {FailureCause::TimedOut, "the server did not answer in time"},
    {FailureCause::Cancelled, "the transfer was cancelled"},
    {FailureCause::SizeMismatch, kShort},
    {FailureCause::ProtocolError, "the server's answer could not be understood"},
};

#ifdef _WIN32
const wchar_t kLocalSeparator = L'\\';
#else
const wchar_t kLocalSeparator = L'/';
#endif

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The levels of a relative path below the top: 0 for the top itself.
std::size_t depthOf(const std::string& relative)
{
    return relative.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/'));
}

bool validUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
        if (nextUtf8Character(text, i) >= kNotUtf8)
            return false;
    return true;
}

// A name as the client gives it, in UTF-8. With UTF8 on, the client has
// converted it into the narrow code page, and it must survive the way back;
// without, the server's bytes pass unchanged, and they are taken when they
// are UTF-8 (what RFC 2640 asks of every server).
bool clientToUtf8(const std::string& name, bool serverUtf8, std::string& utf8)
{
    if (!serverUtf8) {
        utf8 = name;
        return validUtf8(name);
    }
    tarnsdll::TarnConvert::CP_to_UTF8(name.c_str(), utf8);
    std::string back;
    tarnsdll::TarnConvert::UTF8_to_CP(utf8.c_str(), back);
    return back == name;
}

// The part file of a local name, opened as the tool opens its own (the
// platform's service takes UTF-8 names); a name without a UTF-8 form is
// refused (EINVAL).
std::FILE* openPartFile(const std::wstring& name, bool keep, long long& length)
{
    std::string utf8;
    if (!tarntools::platform::encodeFromUtf16(name.data(), name.size(), kUtf8, utf8)) {
        errno = EINVAL;
        return nullptr;
    }
    return tarntools::platform::openPartFile(utf8, keep, length);
}

// Closes a stdio file at the end of a scope unless it was closed before.
class StreamCloser
{
public:
    explicit StreamCloser(std::FILE* file) : m_file(file) {}
    ~StreamCloser()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    StreamCloser(const StreamCloser&) = delete;
    StreamCloser& operator=(const StreamCloser&) = delete;
    // fclose now; false when it reported a failure.
    bool close()
    {
        std::FILE* file = m_file;
        m_file = nullptr;
        return file == nullptr || std::fclose(file) == 0;
    }
    // Closes the file held and holds this one.
    void reset(std::FILE* file)
    {
        close();
        m_file = file;
    }

private:
    std::FILE* m_file;
};

} // namespace

CFolderObserver::~CFolderObserver() = default;
void CFolderObserver::OnRefused(const std::string&, const char*) {}
void CFolderObserver::OnPlan(const CMirrorPlan&) {}
void CFolderObserver::OnStepStart(const MirrorStep&) {}
void CFolderObserver::OnProgress(const MirrorStep&, std::int64_t, std::int64_t) {}
void CFolderObserver::OnStepEnd(const MirrorStep&, bool, const Failure&) {}

CFolderTransfer::CFolderTransfer(CFTPClient& client, MirrorDirection direction, std::string remoteFolder,
                                 std::wstring localFolder, MirrorOptions options)
    : m_client(client),
      m_direction(direction),
      m_remoteFolder(std::move(remoteFolder)),
      m_localFolder(std::move(localFolder)),
      m_options(std::move(options))
{
    // Without MFMT an uploaded file carries the time of its upload; a part
    // on the server always does.
    if (m_direction == MirrorDirection::Upload && !m_client.Features().Mfmt())
        m_options.targetMayBeNewer = true;
    if (m_direction == MirrorDirection::Upload)
        m_options.partsCarryWriteTime = true;
}

void CFolderTransfer::AttachObserver(CFolderObserver* observer)
{
    m_observers.insert(observer);
}

void CFolderTransfer::DetachObserver(CFolderObserver* observer)
{
    m_observers.erase(observer);
}

std::string CFolderTransfer::RemotePath(const std::string& relative) const
{
    if (!m_client.Features().Utf8())
        return joined(m_remoteFolder, relative);
    std::string narrow;
    tarnsdll::TarnConvert::UTF8_to_CP(relative.c_str(), narrow);
    return joined(m_remoteFolder, narrow);
}

std::wstring CFolderTransfer::LocalPath(const std::string& relative) const
{
    std::wstring wide;
    if (!tarntools::platform::decodeToUtf16(relative.data(), relative.size(), kUtf8, wide))
        wide.clear();
    for (wchar_t& c : wide)
        if (c == L'/')
            c = kLocalSeparator;
    if (m_localFolder.empty())
        return wide;
    const wchar_t last = m_localFolder.back();
    return last == L'/' || last == kLocalSeparator ? m_localFolder + wide : m_localFolder + kLocalSeparator + wide;
}

bool CFolderTransfer::Fail(FailureCause cause, const std::string& text, int systemError)
{
    m_failure = Failure();
    m_failure.cause = cause;
    m_failure.text = text;
    m_failure.systemError = systemError;
    return false;
}

bool CFolderTransfer::ClientFailed()
{
    m_failure = m_client.LastFailure();
    if (m_failure.cause == FailureCause::None)
        m_failure.cause = FailureCause::RemoteFileRefused;
    if (m_failure.text.empty()) {
        m_failure.text = kRemoteRefused;
        for (const CauseText& known : kCauseTexts)
            if (known.cause == m_failure.cause)
                m_failure.text = known.text;
    }
    return false;
}

void CFolderTransfer::Refused(const std::string& path, const char* reason)
{
    ++m_refusedNames;
    for (CFolderObserver* observer : m_observers)
        observer->OnRefused(path, reason);
}

void CFolderTransfer::Progress(const MirrorStep& step, std::int64_t fileBytes)
{
    for (CFolderObserver* observer : m_observers)
        observer->OnProgress(step, fileBytes, m_moved);
}

bool CFolderTransfer::ListRemote(const std::string& relative, std::vector<MirrorEntry>& entries, bool throughLink)
{
    std::vector<std::string> folders;
    std::vector<std::size_t> links;
    const std::string path = RemotePath(relative);
    bool ok = true;
    const bool listed = m_client.ListMachineReadable(
        path.empty() ? std::string("/") : path,
        [&](const CFTPFileStatus& status) {
            const bool unique = status.IDType() == CFTPFileStatus::idUnique && !status.ID().empty();
            if (status.IsDot()) {
                // The folder itself ("cdir"): its unique is listed now.
                if (unique && status.Name() == ".")
                    m_listedFolders.insert(status.ID());
                return true;
            }
            std::string name;
            const tarnsdll::NameFault fault = tarnsdll::RemoteName::CheckName(status.Name(), m_options.nameRules);
            if (fault != tarnsdll::NameFault::None) {
                Refused(joined(relative, status.Name()), tarnsdll::RemoteName::Describe(fault));
                return true;
            }
            if (!clientToUtf8(status.Name(), m_client.Features().Utf8(), name)) {
                Refused(joined(relative, status.Name()), kNameNotUtf8);
                return true;
            }
            MirrorEntry entry;
            entry.path = joined(relative, name);
            const bool folder = status.IsCwdPossible(), file = status.IsRetrPossible();
            entry.type = folder && file ? MirrorEntryType::Link
                         : folder       ? MirrorEntryType::Folder
                                        : MirrorEntryType::File;
            if (entry.type == MirrorEntryType::File && status.SizeType() == CFTPFileStatus::stBytes)
                entry.size = status.Size64();
            // Only an exact time counts; one to the minute or day in the
            // server's zone is asked for by MDTM where it decides.
            if (status.MTimeType() == CFTPFileStatus::mtUtc)
                entry.modified = status.MTime();
            if (entry.type == MirrorEntryType::Folder) {
                // A server that follows links lists a folder again under
                // the link's name; entered, it would be listed without end.
                if (depthOf(entry.path) > kMostDepth) {
                    Refused(entry.path, kTooDeep);
                    return true;
                }
                if (unique && !m_listedFolders.insert(status.ID()).second) {
                    Refused(entry.path, kFolderListed);
                    return true;
                }
                folders.push_back(entry.path);
            }
            if (entry.type == MirrorEntryType::Link)
                links.push_back(entries.size());
            entries.push_back(entry);
            return true;
        },
        m_passive);
    if (!listed)
        return ClientFailed();
    if (m_options.followLinks && m_direction == MirrorDirection::Download && !throughLink)
        for (const std::size_t link : links) {
            MirrorEntry followed = entries[link];
            FollowRemoteLink(followed, entries);
            entries[link] = followed;
        }
    for (const std::string& folder : folders)
        ok = ListRemote(folder, entries) && ok;
    return ok;
}

void CFolderTransfer::FollowRemoteLink(MirrorEntry& link, std::vector<MirrorEntry>& entries)
{
    long long size = -1;
    if (m_client.FileSize(RemotePath(link.path), size) == 0 && size >= 0) {
        link.linkTarget = MirrorEntryType::File;
        link.size = size;
        return;
    }
    // Not a file the server sizes: a folder when it can be listed, else of
    // a type not known, and skipped.
    std::vector<MirrorEntry> inside;
    if (ListRemote(link.path, inside, true)) {
        link.linkTarget = MirrorEntryType::Folder;
        entries.insert(entries.end(), inside.begin(), inside.end());
    }
    m_failure = Failure();
}

bool CFolderTransfer::FollowLocalLink(MirrorEntry& link, const std::vector<std::wstring>& chain, std::wstring& real)
{
    tarntools::platform::FolderEntry target;
    if (!tarntools::platform::followLink(LocalPath(link.path), target, real))
        return true;
    using Kind = tarntools::platform::FolderEntry::Kind;
    if (target.kind == Kind::folder) {
        // A folder of the chain, or one above it, holds the link itself.
        for (const std::wstring& folder : chain) {
            const bool above = folder.size() > real.size() && folder.compare(0, real.size(), real) == 0 &&
                               (folder[real.size()] == kLocalSeparator || real.back() == kLocalSeparator);
            if (folder == real || above) {
                Refused(link.path, kLinkLoop);
                return false;
            }
        }
        link.linkTarget = MirrorEntryType::Folder;
    } else if (target.kind == Kind::file) {
        link.linkTarget = MirrorEntryType::File;
        link.size = target.size;
        link.modified = target.modified;
    }
    return true;
}

bool CFolderTransfer::ListLocal(const std::string& relative, std::vector<MirrorEntry>& entries,
                                std::vector<std::wstring>& chain)
{
    std::vector<tarntools::platform::FolderEntry> items;
    const std::wstring folder = relative.empty() ? m_localFolder : LocalPath(relative);
    if (!tarntools::platform::listFolder(folder, items)) {
        // A target folder that is not there yet holds nothing.
        if (relative.empty() && m_direction == MirrorDirection::Download && !tarntools::platform::fileExists(folder))
            return true;
        return Fail(FailureCause::LocalFileError, kNotListed, errno);
    }
    std::vector<std::pair<std::string, std::wstring>> folders;
    for (const tarntools::platform::FolderEntry& item : items) {
        std::string name;
        if (item.name.empty() ||
            !tarntools::platform::encodeFromUtf16(item.name.data(), item.name.size(), kUtf8, name)) {
            Refused(joined(relative, "?"), kLocalNotUtf8);
            continue;
        }
        MirrorEntry entry;
        entry.path = joined(relative, name);
        using Kind = tarntools::platform::FolderEntry::Kind;
        switch (item.kind) {
        case Kind::file: entry.type = MirrorEntryType::File; break;
        case Kind::folder: entry.type = MirrorEntryType::Folder; break;
        // A device or FIFO is never read or replaced: it stands as a link
        // that is not followed.
        case Kind::link:
        case Kind::other: entry.type = MirrorEntryType::Link; break;
        }
        entry.size = item.size;
        entry.modified = item.modified;
        std::wstring real;
        if (entry.type == MirrorEntryType::Folder && depthOf(entry.path) > kMostDepth) {
            Refused(entry.path, kTooDeep);
            continue;
        }
        // A folder's real name is its parent's and its own.
        if (entry.type == MirrorEntryType::Folder)
            folders.emplace_back(entry.path, chain.back() + kLocalSeparator + item.name);
        else if (item.kind == Kind::link && m_options.followLinks && m_direction == MirrorDirection::Upload &&
                 FollowLocalLink(entry, chain, real) && entry.linkTarget == MirrorEntryType::Folder)
            folders.emplace_back(entry.path, real);
        entries.push_back(entry);
    }
    bool ok = true;
    for (const auto& [sub, real] : folders) {
        chain.push_back(real);
        ok = ListLocal(sub, entries, chain) && ok;
        chain.pop_back();
    }
    return ok;
}

void CFolderTransfer::ExactRemoteTimes(std::vector<MirrorEntry>& remote, const std::vector<MirrorEntry>& local)
{
    std::map<std::string, const MirrorEntry*> byPath;
    for (const MirrorEntry& entry : local)
        byPath[entry.path] = &entry;
    std::vector<MirrorEntry*> asked;
    std::vector<std::string> paths;
    for (MirrorEntry& entry : remote) {
        if (entry.type != MirrorEntryType::File || entry.modified >= 0)
            continue;
        // The time decides only where the other side holds a file of the
        // same size there, or (a download) a part to resume.
        const auto same = byPath.find(entry.path);
        const bool sameSize = same != byPath.end() && same->second->type == MirrorEntryType::File &&
                              same->second->size == entry.size;
        const bool part = m_direction == MirrorDirection::Download && byPath.count(entry.path + m_options.partSuffix);
        if (!sameSize && !part && !UploadPart(entry, byPath))
            continue;
        asked.push_back(&entry);
        paths.push_back(RemotePath(entry.path));
    }
    std::vector<std::int64_t> seconds;
    // A connection lost here fails the steps that follow, each by its cause.
    (void)m_client.FileModificationTimes(paths, seconds);
    for (std::size_t i = 0; i < asked.size(); ++i)
        asked[i]->modified = seconds[i];
}

void CFolderTransfer::ExactTimes(MirrorStep* steps, std::size_t count)
{
    if (m_direction != MirrorDirection::Download)
        return;
    std::vector<MirrorStep*> asked;
    std::vector<std::string> paths;
    for (MirrorStep* step = steps; step != steps + count; ++step)
        if ((step->action == MirrorAction::Transfer || step->action == MirrorAction::Resume) && step->modified < 0) {
            asked.push_back(step);
            paths.push_back(RemotePath(step->path));
        }
    std::vector<std::int64_t> seconds;
    (void)m_client.FileModificationTimes(paths, seconds);
    for (std::size_t i = 0; i < asked.size(); ++i)
        asked[i]->modified = seconds[i];
}

bool CFolderTransfer::UploadPart(const MirrorEntry& remote,
                                 const std::map<std::string, const MirrorEntry*>& local) const
{
    const std::string& suffix = m_options.partSuffix;
    const std::string& path = remote.path;
    if (m_direction != MirrorDirection::Upload || suffix.empty() || path.size() <= suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const auto file = local.find(path.substr(0, path.size() - suffix.size()));
    return file != local.end() && file->second->type == MirrorEntryType::File;
}

bool CFolderTransfer::List(std::vector<MirrorEntry>& source, std::vector<MirrorEntry>& target)
{
    std::vector<MirrorEntry> remote, local;
    // The top's unique, where the server gives one, so that a link back to
    // it is told at once.
    m_listedFolders.clear();
    const std::string topPath = RemotePath(std::string());
    CFTPFileStatus topStatus;
    if (m_client.Features().Mlst() && m_client.FileStatus(topPath.empty() ? "/" : topPath, topStatus) == 0 &&
        topStatus.IDType() == CFTPFileStatus::idUnique && !topStatus.ID().empty())
        m_listedFolders.insert(topStatus.ID());
    // An upload's folder that the server lacks holds nothing yet.
    if (!ListRemote(std::string(), remote) &&
        !(m_direction == MirrorDirection::Upload && m_failure.cause == FailureCause::RemoteFileRefused))
        return false;
    std::vector<std::wstring> chain;
    tarntools::platform::FolderEntry top;
    std::wstring real;
    chain.push_back(tarntools::platform::followLink(m_localFolder, top, real) ? real : m_localFolder);
    if (!ListLocal(std::string(), local, chain))
        return false;
    ExactRemoteTimes(remote, local);
    Hashes(remote, local);
    if (m_direction == MirrorDirection::Download) {
        source = std::move(remote);
        target = std::move(local);
    } else {
        source = std::move(local);
        target = std::move(remote);
    }
    return true;
}

bool CFolderTransfer::MakeFolder(const MirrorStep& step)
{
    if (m_direction == MirrorDirection::Download) {
        if (!tarntools::platform::makeFolder(LocalPath(step.path)))
            return Fail(FailureCause::LocalFileError, kCannotMake, errno);
        return true;
    }
    return m_client.MakeDirectory(RemotePath(step.path)) == 0 || ClientFailed();
}

bool CFolderTransfer::Delete(const MirrorStep& step)
{
    const bool folder = step.type == MirrorEntryType::Folder;
    if (m_direction == MirrorDirection::Download) {
        const std::wstring name = LocalPath(step.path);
        if (!(folder ? tarntools::platform::removeFolder(name) : tarntools::platform::deleteFile(name)))
            return Fail(FailureCause::LocalFileError, kCannotDelete, errno);
        return true;
    }
    const std::string name = RemotePath(step.path);
    return (folder ? m_client.RemoveDirectoryA(name) : m_client.Delete(name)) == 0 || ClientFailed();
}

bool CFolderTransfer::Download(const MirrorStep& step)
{
    const std::wstring target = LocalPath(step.path);
    const std::wstring part = LocalPath(step.path + m_options.partSuffix);
    long long length = 0;
    std::FILE* file = openPartFile(part, step.action == MirrorAction::Resume, length);
    if (file == nullptr)
        return Fail(FailureCause::LocalFileError, kCannotOpenPart, errno);
    StreamCloser closer(file);
    // A part longer than the file is of another version: begun anew.
    if (step.size >= 0 && length > step.size) {
        closer.close();
        file = openPartFile(part, false, length);
        if (file == nullptr)
            return Fail(FailureCause::LocalFileError, kCannotOpenPart, errno);
        closer.reset(file);
    }
    // Unbuffered: every byte received is on disk when the run is cut off.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::int64_t inPlace = length;
    int writeError = 0;
    std::string writeText;
    CDataSink sink([&](const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, file) != size) {
            writeError = errno != 0 ? errno : EIO;
            // The system's words for it ("No space left on device").
            writeText = std::string(kCannotWrite) + ": " + tarntools::platform::lastErrorMessage();
            return false;
        }
        inPlace += static_cast<std::int64_t>(size);
        m_moved += static_cast<std::int64_t>(size);
        Progress(step, inPlace);
        return true;
    });
    // A listing without exact times (LIST) leaves the time to MDTM.
    std::int64_t modified = step.modified;
    if (modified < 0 && m_client.FileModificationTime(RemotePath(step.path), modified) != 0)
        modified = -1;
    // The listing's size is the one the server is held to: no SIZE needed.
    const bool moved = step.size >= 0
                           ? m_client.DownloadOfSize(RemotePath(step.path), step.size, sink, length, m_passive)
                           : m_client.Download(RemotePath(step.path), sink, length, m_passive);
    const bool closed = closer.close();
    // The part carries the source's time whatever happened, so that the
    // next run resumes it only while the source is unchanged.
    if (modified >= 0)
        tarntools::platform::setModificationTime(part, modified);
    if (!moved)
        return writeError != 0 ? Fail(FailureCause::LocalFileError, writeText, writeError) : ClientFailed();
    if (!closed)
        return Fail(FailureCause::LocalFileError,
                    std::string(kCannotWrite) + ": " + tarntools::platform::lastErrorMessage(), errno);
    const long long remoteSize = m_client.LastTransfer().remoteSize;
    if ((step.size >= 0 && inPlace != step.size) || (remoteSize >= 0 && inPlace != remoteSize))
        return Fail(FailureCause::SizeMismatch, kShort);
    if (!Verified(RemotePath(step.path), part)) {
        // The bytes are wrong: a part of them must not be resumed.
        tarntools::platform::deleteFile(part);
        return Fail(FailureCause::SizeMismatch, kHashDiffers);
    }
    if (tarntools::platform::renameReplacing(part, target) != 0)
        return Fail(FailureCause::LocalFileError, kCannotRename, errno);
    return true;
}

bool CFolderTransfer::Upload(const MirrorStep& step)
{
    const std::wstring local = LocalPath(step.path);
    std::FILE* file = tarntools::platform::openRegularFileForReading(local.c_str());
    if (file == nullptr)
        return Fail(FailureCause::LocalFileError, kCannotOpen, errno);
    StreamCloser closer(file);
    const std::int64_t offset = step.action == MirrorAction::Resume ? step.offset : 0;
    std::int64_t inPlace = offset, skipped = 0;
    int readError = 0;
    CDataSource source([&](char* buffer, std::size_t size) -> long long {
        // The bytes before the offset are on the server already.
        while (skipped < offset) {
            const std::size_t chunk = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(size), offset - skipped));
            const std::size_t got = std::fread(buffer, 1, chunk, file);
            if (got == 0)
                return std::ferror(file) ? (readError = errno, -1) : 0;
            skipped += static_cast<std::int64_t>(got);
        }
        const std::size_t got = std::fread(buffer, 1, size, file);
        if (got == 0 && std::ferror(file)) {
            readError = errno != 0 ? errno : EIO;
            return -1;
        }
        inPlace += static_cast<std::int64_t>(got);
        m_moved += static_cast<std::int64_t>(got);
        Progress(step, inPlace);
        return static_cast<long long>(got);
    });
    const std::string remote = RemotePath(step.path);
    const std::string part = RemotePath(step.path + m_options.partSuffix);
    // A resume: REST and STOR where the server offers REST STREAM, else APPE.
    const bool moved = offset > 0 && m_client.Features().RestStream()
                           ? m_client.UploadRestarted(source, part, offset, m_passive)
                           : m_client.Upload(source, part, offset, false, m_passive);
    if (!moved || readError != 0)
        return readError != 0 ? Fail(FailureCause::LocalFileError, kCannotOpen, readError) : ClientFailed();
    if (step.size >= 0 && inPlace != step.size)
        return Fail(FailureCause::SizeMismatch, kShort);
    // The server's size, where it tells one, must be the local one.
    long long stored = -1;
    if (m_client.FileSize(part, stored) == 0 && stored != inPlace)
        return Fail(FailureCause::SizeMismatch, kShort);
    if (!Verified(part, local))
        return Fail(FailureCause::SizeMismatch, kHashDiffers);
    if (m_client.Rename(part, remote) != 0)
        return ClientFailed();
    if (step.modified >= 0 && m_client.Features().Mfmt())
        m_client.SetModificationTime(remote, step.modified);
    return true;
}

bool CFolderTransfer::Verified(const std::string& remote, const std::wstring& local)
{
    if (!m_options.verify)
        return true;
    std::string algorithm, hex;
    // A server that offers no hash command leaves the size as the check.
    if (m_client.FileHash(remote, algorithm, hex) != 0)
        return !OffersHash();
    return parts::ContentHash::OfFile(local, algorithm) == hex;
}

bool CFolderTransfer::OffersHash() const
{
    const CFTPFeatures& f = m_client.Features();
    return f.Hash() || f.Xsha256() || f.Xsha1() || f.Xmd5() || f.Xcrc();
}

void CFolderTransfer::Hashes(std::vector<MirrorEntry>& remote, std::vector<MirrorEntry>& local)
{
    if (!m_options.verify || !OffersHash())
        return;
    std::map<std::string, MirrorEntry*> byPath;
    for (MirrorEntry& entry : local)
        byPath[entry.path] = &entry;
    for (MirrorEntry& entry : remote) {
        const auto same = byPath.find(entry.path);
        if (entry.type != MirrorEntryType::File || same == byPath.end() ||
            same->second->type != MirrorEntryType::File || same->second->size != entry.size)
            continue;
        std::string algorithm, hex;
        if (m_client.FileHash(RemotePath(entry.path), algorithm, hex) != 0)
            continue;
        const std::string mine = parts::ContentHash::OfFile(LocalPath(entry.path), algorithm);
        if (mine.empty())
            continue;
        entry.hashAlgorithm = same->second->hashAlgorithm = algorithm;
        entry.hash = hex;
        same->second->hash = mine;
    }
}

bool CFolderTransfer::RunStep(const MirrorStep& step)
{
    for (CFolderObserver* observer : m_observers)
        observer->OnStepStart(step);
    bool done = true;
    switch (step.action) {
    case MirrorAction::MakeFolder: done = MakeFolder(step); break;
    case MirrorAction::Transfer:
    case MirrorAction::Resume: done = m_direction == MirrorDirection::Download ? Download(step) : Upload(step); break;
    case MirrorAction::Delete: done = Delete(step); break;
    case MirrorAction::Refuse:
    case MirrorAction::Conflict: done = Fail(FailureCause::LocalFileError, kRefusedStep); break;
    case MirrorAction::Skip:
    case MirrorAction::SkipLink:
    case MirrorAction::Exclude: break;
    }
    if (done)
        m_failure = Failure();
    for (CFolderObserver* observer : m_observers)
        observer->OnStepEnd(step, done, m_failure);
    return done;
}

bool CFolderTransfer::Mirror(bool dryRun)
{
    std::vector<MirrorEntry> source, target;
    if (m_direction == MirrorDirection::Download && !dryRun && !tarntools::platform::fileExists(m_localFolder) &&
        !tarntools::platform::createFolders(m_localFolder))
        return Fail(FailureCause::LocalFileError, kCannotMake, errno);
    // The top folder of an upload is made when missing (a refusal of MKD
    // for one that exists is expected).
    if (m_direction == MirrorDirection::Upload && !dryRun && !m_remoteFolder.empty() && m_remoteFolder != "/")
        (void)m_client.MakeDirectory(m_remoteFolder);
    if (!List(source, target))
        return false;
    const CMirrorPlan plan(source, target, m_options);
    for (CFolderObserver* observer : m_observers)
        observer->OnPlan(plan);
    bool complete = plan.Complete() && m_refusedNames == 0;
    if (dryRun)
        return complete;
    std::vector<MirrorStep> steps = plan.Steps();
    ExactTimes(steps.data(), steps.size());
    for (const MirrorStep& step : steps)
        complete = RunStep(step) && complete;
    return complete;
}

} // namespace nsFTP
