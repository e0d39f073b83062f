// A folder tree moved between a local folder and a server's folder over one
// logged-on client, on the caller's thread: both sides listed recursively,
// the plan made (CMirrorPlan), and its steps carried out with progress.
//
// What a caller may rely on:
//  - every name of the server's listing is checked (RemoteName) before it
//    becomes part of any local path; a refused name is reported to the
//    observers and never touched, and nothing is written outside the target;
//  - a downloaded file is written as NAME.part (opened without following a
//    link, never waiting on a FIFO), checked by size, given the source's
//    modification time and only then renamed to NAME; a part found with the
//    source's time is resumed;
//  - an uploaded file is stored as NAME.part and renamed by RNFR/RNTO once
//    its size is right; MFMT gives it the local time where the server offers
//    it; a part found on the server that is no older than the local file is
//    resumed (REST and STOR where the server offers REST STREAM, else APPE);
//  - with verify, where the server offers a hash command (HASH first, then
//    XSHA256, XSHA1, XMD5, XCRC), files of the same size are compared by
//    hash, and every file moved is checked by it before it takes its name;
//  - a link of the source (on the server: LIST's 'l', MLSD's OS.unix=slink)
//    is not followed unless followLinks asks; followed, one that leads into a
//    folder it is in is refused, and on the server the links inside a
//    followed link are not followed;
//  - the recursive listings end: a folder of the server whose MLSD unique
//    fact names one listed already (a server that follows a link back up) is
//    refused and not entered, and on either side a folder more than 64 levels
//    below the top is refused;
//  - deletions happen only with deleteExtra; a dry run lists and plans only.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/ftp/FTPClient.h>
#include <tarntools/ftp/Failure.h>
#include <tarntools/ftp/MirrorPlan.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nsFTP {

enum class MirrorDirection { Download, Upload };

// What a folder transfer reports as it goes. Called on the caller's thread;
// every method does nothing by default.
class TARNTOOLS_API CFolderObserver
{
public:
    virtual ~CFolderObserver();
    // A name of a listing that may not be taken: path is where it was found
    // (the folder's path, '/', the name as sent), reason a fixed English text.
    virtual void OnRefused(const std::string& path, const char* reason);
    // The plan, once both sides are listed; before the first step runs.
    virtual void OnPlan(const CMirrorPlan& plan);
    virtual void OnStepStart(const MirrorStep& step);
    // The bytes of the step's file that are in place (a resumed part's
    // included), and the bytes this transfer has moved in all so far.
    virtual void OnProgress(const MirrorStep& step, std::int64_t fileBytes, std::int64_t movedBytes);
    // The step is done, or failed: then failure says why.
    virtual void OnStepEnd(const MirrorStep& step, bool done, const Failure& failure);
};

class TARNTOOLS_API CFolderTransfer
{
public:
    // The client must be logged on; it stays the caller's. remoteFolder is a
    // path of the server ("/scans", "" or "/" for its top) as the client
    // takes names (see RemotePath); localFolder must exist for a
    // download (it is made when missing) and for an upload.
    CFolderTransfer(CFTPClient& client, MirrorDirection direction, std::string remoteFolder, std::wstring localFolder,
                    MirrorOptions options);

    // Passive data connections (the default) or active ones.
    void SetPassive(bool passive) { m_passive = passive; }

    void AttachObserver(CFolderObserver* observer);
    void DetachObserver(CFolderObserver* observer);

    // Lists both sides (the server's by MLSD where it was offered at the
    // logon, else LIST; MDTM for a file whose listed time is not exact but
    // whose time decides) into source and target, in the plan's form: paths
    // UTF-8, joined by '/'. False when a listing failed (LastFailure).
    bool List(std::vector<MirrorEntry>& source, std::vector<MirrorEntry>& target);

    // The options for the plan of this transfer: the caller's, with what the
    // server allows (an upload without MFMT lets the target be newer).
    const MirrorOptions& Options() const { return m_options; }

    // For a download: the server's times of the count steps from steps on
    // that move a file whose listing gave no exact time (LIST), asked by
    // MDTM for all of them in one pipelined run rather than by each step; a
    // time the server refuses stays unknown, and the step then asks again.
    void ExactTimes(MirrorStep* steps, std::size_t count);

    // Carries out one step of a plan of this transfer. Skips, exclusions and
    // the like do nothing and succeed; a refusal or conflict fails. False with
    // LastFailure when the step could not be done.
    bool RunStep(const MirrorStep& step);

    // List, plan and, unless dryRun, every step in the plan's order (a step
    // that fails does not stop the others). True when the target holds what
    // the source holds: every step done and nothing refused.
    bool Mirror(bool dryRun);

    const Failure& LastFailure() const { return m_failure; }
    // Bytes moved by this object's steps so far.
    std::int64_t MovedBytes() const { return m_moved; }
    // Names of the listings refused so far.
    std::int64_t RefusedNames() const { return m_refusedNames; }

    // The remote path of a relative path of the plan (UTF-8) as the client
    // takes it: in the narrow code page when the server speaks UTF8 (the
    // client converts it), else the UTF-8 bytes themselves.
    std::string RemotePath(const std::string& relative) const;
    // The local name of a relative path of the plan.
    std::wstring LocalPath(const std::string& relative) const;

private:
    // throughLink: the folder is listed through a followed link, whose own
    // links are not followed (the server does not say where they lead, so a
    // loop could not be told).
    bool ListRemote(const std::string& relative, std::vector<MirrorEntry>& entries, bool throughLink = false);
    // A link of a download's source, with followLinks: what it names, by
    // SIZE (a file) or a listing (a folder, whose entries join entries).
    void FollowRemoteLink(MirrorEntry& link, std::vector<MirrorEntry>& entries);
    // chain: the real names of the folders being listed, the top one first.
    bool ListLocal(const std::string& relative, std::vector<MirrorEntry>& entries, std::vector<std::wstring>& chain);
    // A link of an upload's source, with followLinks: what it names; false
    // when it leads into a folder of the chain (a loop), which is refused.
    bool FollowLocalLink(MirrorEntry& link, const std::vector<std::wstring>& chain, std::wstring& real);
    // MDTM for the files of the server's side whose time decides.
    void ExactRemoteTimes(std::vector<MirrorEntry>& remote, const std::vector<MirrorEntry>& local);
    // An upload's part on the server, of a file the local side holds.
    bool UploadPart(const MirrorEntry& remote, const std::map<std::string, const MirrorEntry*>& local) const;
    // With verify and a hash command offered: the server's hash of the
    // remote file is that of the local one.
    bool Verified(const std::string& remote, const std::wstring& local);
    bool OffersHash() const;
    // With verify: the hashes of the files both sides hold at the same size.
    void Hashes(std::vector<MirrorEntry>& remote, std::vector<MirrorEntry>& local);
    bool Download(const MirrorStep& step);
    bool Upload(const MirrorStep& step);
    bool MakeFolder(const MirrorStep& step);
    bool Delete(const MirrorStep& step);
    bool Fail(FailureCause cause, const std::string& text, int systemError = 0);
    bool ClientFailed();
    void Refused(const std::string& path, const char* reason);
    void Progress(const MirrorStep& step, std::int64_t fileBytes);

    CFTPClient& m_client;
    MirrorDirection m_direction;
    std::string m_remoteFolder;
    std::wstring m_localFolder;
    MirrorOptions m_options;
    std::set<CFolderObserver*> m_observers;
    Failure m_failure;
    std::int64_t m_moved = 0;
    std::int64_t m_refusedNames = 0;
    // The unique facts of the server's folders listed or to be listed.
    std::set<std::string> m_listedFolders;
    bool m_passive = true;
};

} // namespace nsFTP
