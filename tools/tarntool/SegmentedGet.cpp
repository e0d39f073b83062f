// tarntool ftp get --segments N: the ranges of one file over several
// sessions, their bytes written by offset into one part file.
#include "SegmentedGet.h"

#include "Commands.h"
#include "Output.h"
#include "ServerText.h"

#include "platform/Console.h"
#include "platform/PartFile.h"
#include "platform/PositionalWrites.h"
#include "platform/ToolFiles.h"

#include <tarntools/ftp/FTPClient.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace tarntool {
namespace {

namespace fs = std::filesystem;
using nsFTP::FailureCause;
using tarntools::platform::interruptRequested;

// The record of what a cut-off part still misses, beside the part: the first
// line names the format, the second the file's size, each further line one
// missing range as "missing FROM TO" (bytes FROM to TO - 1). It is written
// before the first byte goes into the part, so that a run killed outright
// leaves a record that misses everything rather than a part with holes that
// looks like a file's start.
const char* const kRecordSuffix = ".segments";
const char* const kRecordFormat = "tarntool segments 1";
const char* const kRecordSize = "size";
const char* const kRecordMissing = "missing";
// A running range is halved for a session with nothing left to take only when
// each half is at least this long. A new range costs a few round trips and
// starts a data connection from TCP's slow start, while the running one is
// at speed: measured over a 20 ms round trip, halving ranges of 4 MiB made a
// download of 256 MiB over 8 sessions a third slower, ranges of 16 MiB and
// more cost nothing.
constexpr long long kSmallestSteal = 16LL << 20;
// How often the progress line takes the sessions' bytes, and how long an idle
// session waits before it looks again whether a range was given back.
constexpr auto kLookAgain = std::chrono::milliseconds(100);

// Causes after which a session that is still connected stops the whole
// download: the server refused the file or broke its size, or the disk failed.
const FailureCause kFatalCauses[] = {FailureCause::RemoteFileRefused, FailureCause::SizeMismatch,
                                     FailureCause::LocalFileError};

std::string bytesText(long long n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::string lastElement(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool plainAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

struct Range {
    long long from;
    long long to;
};

std::string recordName(const LocalTarget& target)
{
    return target.part() + kRecordSuffix;
}

// The missing ranges of a record for a file of the size; false when there is
// none, or it does not parse or does not fit the file.
bool readRecord(const std::string& name, long long size, std::vector<Range>& missing)
{
    std::FILE* file = tarntools::platform::openRegularFile(name);
    if (file == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
        text.append(buffer, got);
    std::fclose(file);
    std::istringstream lines(text);
    std::string line, word;
    long long stated = -1;
    if (!std::getline(lines, line) || line != kRecordFormat || !(lines >> word >> stated) || word != kRecordSize ||
        stated != size)
        return false;
    long long end = 0;
    Range range{};
    while (lines >> word >> range.from >> range.to) {
        if (word != kRecordMissing || range.from < end || range.to <= range.from || range.to > size)
            return false;
        missing.push_back(range);
        end = range.to;
    }
    return lines.eof();
}

// Writes the record; false when it cannot be written (the part is then not
// resumable, and is not kept).
bool writeRecord(const std::string& name, long long size, const std::vector<Range>& missing)
{
    long long length = 0;
    std::FILE* file = tarntools::platform::openPartFile(name, false, length);
    if (file == nullptr)
        return false;
    std::string text = std::string(kRecordFormat) + "\n" + kRecordSize + " " + std::to_string(size) + "\n";
    for (const Range& range : missing)
        text += std::string(kRecordMissing) + " " + std::to_string(range.from) + " " + std::to_string(range.to) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// The ranges of the file and who works on them. A session takes a range,
// reserves each piece it receives before writing it, and gives the range back
// when it is done or lost; one with nothing left to take halves the largest
// running range, the owner then stopping where the second half begins.
class SegmentPlan
{
public:
    SegmentPlan(const std::vector<Range>& missing, unsigned sessions)
    {
        long long total = 0;
        for (const Range& range : missing)
            total += range.to - range.from;
        // A fresh download: one range for each session; a resumed one: its
        // missing ranges, which the sessions then halve as they need.
        const long long share = std::max(kSmallestSegment, (total + sessions - 1) / sessions);
        for (const Range& range : missing)
            for (long long from = range.from; from < range.to; from += share)
                segments_.push_back(Segment{from, from, std::min(range.to, from + share), false});
    }

    // A range for a session, by number; -1 when nothing is left to take, the
    // download stopped or Ctrl-C came. Waits while others' ranges may still
    // come back.
    int take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (stopped_ || interruptRequested())
                return -1;
            bool running = false;
            int largest = -1;
            for (std::size_t i = 0; i < segments_.size(); ++i) {
                Segment& s = segments_[i];
                if (s.done == s.end)
                    continue;
                if (!s.owned) {
                    s.owned = true;
                    return static_cast<int>(i);
                }
                running = true;
                if (s.end - s.done >= 2 * kSmallestSteal &&
                    (largest < 0 || s.end - s.done > segments_[static_cast<std::size_t>(largest)].end -
                                                         segments_[static_cast<std::size_t>(largest)].done))
                    largest = static_cast<int>(i);
            }
            if (largest >= 0) {
                Segment& s = segments_[static_cast<std::size_t>(largest)];
                const long long half = s.done + (s.end - s.done) / 2;
                segments_.push_back(Segment{half, half, s.end, true});
                s.end = half;
                return static_cast<int>(segments_.size() - 1);
            }
            if (!running)
                return -1;
            changed_.wait_for(lock, kLookAgain);
        }
    }

    // Where the range goes on, and where it ends now.
    Range remaining(int index)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Segment& s = segments_[static_cast<std::size_t>(index)];
        return Range{s.done, s.end};
    }

    // How many of n bytes received for the range belong to it (fewer once its
    // end was moved), and at which offset they go; they count as done.
    long long reserve(int index, std::size_t n, long long& at)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Segment& s = segments_[static_cast<std::size_t>(index)];
        const long long count = std::min(static_cast<long long>(n), s.end - s.done);
        at = s.done;
        s.done += count;
        return count;
    }

    bool finished(int index)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Segment& s = segments_[static_cast<std::size_t>(index)];
        return s.done == s.end;
    }

    // The session is done with the range, finished or not: what is left of it
    // is for others.
    void giveBack(int index)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            segments_[static_cast<std::size_t>(index)].owned = false;
        }
        changed_.notify_all();
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

    // What the part still misses, in order, neighbours joined.
    std::vector<Range> missing()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Range> ranges;
        for (const Segment& s : segments_)
            if (s.done < s.end)
                ranges.push_back(Range{s.done, s.end});
        std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
        std::vector<Range> joined;
        for (const Range& r : ranges) {
            if (!joined.empty() && joined.back().to == r.from)
                joined.back().to = r.to;
            else
                joined.push_back(r);
        }
        return joined;
    }

private:
    struct Segment {
        long long start;
        long long done; // [start, done) is in the part, or being written
        long long end;
        bool owned;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Segment> segments_;
    bool stopped_ = false;
};

// What the sessions share: the file, the plan, the bytes for the progress
// line, and why the download failed.
struct Download {
    Download(const std::string& path, const std::string& name, std::FILE* part, const std::vector<Range>& missing,
             unsigned sessions)
        : remote(path), partName(name), file(part), plan(missing, sessions)
    {}

    std::string remote;
    std::string partName;
    std::FILE* file;
    SegmentPlan plan;
    std::atomic<long long> moved{0};
    std::mutex mutex;
    // The first failure that stops everything, else the last session's loss.
    bool fatal = false;
    std::string problem;
    ExitCode code = kFailed;
    std::vector<nsFTP::CFTPClient*> clients;

    void lost(const std::string& why, ExitCode whyCode)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!fatal) {
            problem = why;
            code = whyCode;
        }
    }
    // Stops the other sessions: their waits are cancelled, their transfers
    // aborted.
    void failAll(const std::string& why, ExitCode whyCode)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (fatal)
                return;
            fatal = true;
            problem = why;
            code = whyCode;
            for (nsFTP::CFTPClient* client : clients)
                client->Deadline().Cancel();
        }
        plan.stop();
    }
    void enlist(nsFTP::CFTPClient& client)
    {
        std::lock_guard<std::mutex> lock(mutex);
        clients.push_back(&client);
        if (fatal)
            client.Deadline().Cancel();
    }
    void leave(nsFTP::CFTPClient& client)
    {
        std::lock_guard<std::mutex> lock(mutex);
        clients.erase(std::remove(clients.begin(), clients.end(), &client), clients.end());
    }
};

// A session's place in the list of clients that a fatal failure cancels.
class Enlisted
{
public:
    Enlisted(Download& download, nsFTP::CFTPClient& client) : download_(download), client_(client)
    {
        download_.enlist(client_);
    }
    ~Enlisted() { download_.leave(client_); }
    Enlisted(const Enlisted&) = delete;
    Enlisted& operator=(const Enlisted&) = delete;

private:
    Download& download_;
    nsFTP::CFTPClient& client_;
};

// One session's part: ranges until none is left or the session is lost.
void runSession(FtpSession& session, Download& download)
{
    nsFTP::CFTPClient& client = session.client();
    const Enlisted enlisted(download, client);
    for (int index; (index = download.plan.take()) >= 0;) {
        const Range range = download.plan.remaining(index);
        int writeError = 0;
        nsFTP::CDataSink sink([&](const char* data, std::size_t n) {
            long long at = 0;
            const long long count = download.plan.reserve(index, n, at);
            errno = 0;
            if (count > 0 && !tarntools::platform::writeAt(download.file, data, static_cast<std::size_t>(count), at)) {
                writeError = errno != 0 ? errno : EIO;
                return false;
            }
            download.moved += count;
            // Another session took the rest of the range: stop where it begins.
            if (count < static_cast<long long>(n) || (download.plan.finished(index) && at + count < range.to))
                client.Abort();
            return true;
        });
        const bool done = client.DownloadRange(download.remote, sink, range.from, range.to - range.from,
                                               session.passive());
        const bool finished = download.plan.finished(index);
        download.plan.giveBack(index);
        if (finished && !interruptRequested()) {
            if (!client.IsConnected())
                return;
            continue;
        }
        if (interruptRequested())
            return;
        if (writeError != 0) {
            download.failAll("cannot write " + download.partName + ": " + systemErrorText(writeError), kLocalFileError);
            return;
        }
        const FailureCause cause = client.LastFailure().cause;
        const bool fatal = std::find(std::begin(kFatalCauses), std::end(kFatalCauses), cause) != std::end(kFatalCauses);
        if (!done && fatal && client.IsConnected())
            download.failAll(session.cause(), failureCode(client));
        else
            download.lost(session.cause(), failureCode(client));
        return;
    }
}

// The sessions besides the first, each logging on on a thread of its own as
// soon as the server has greeted the first, so that they are ready about when
// the first has learnt the file's size; then each runs ranges of the download, or, when the
// download needs fewer sessions or none, logs out. Joined when it goes.
class SessionPool
{
public:
    // The others log on as the first does (its address, credentials, TLS and
    // firewall), so that no one is asked for a password again.
    SessionPool(const ConnectionOptions& options, const nsFTP::CLogonInfo& logon, unsigned count)
        : options_(options), logon_(logon)
    {
        // The other sessions draw nothing of their own.
        options_.quiet = true;
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this, i] { serve(i); });
    }
    ~SessionPool()
    {
        start(nullptr, 0);
        for (std::thread& thread : threads_)
            thread.join();
    }
    SessionPool(const SessionPool&) = delete;
    SessionPool& operator=(const SessionPool&) = delete;

    // The first session was greeted: the others may connect.
    void allowLogon()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            mayLogOn_ = true;
        }
        changed_.notify_all();
    }

    // Lets the first sessions in work on the download (null: none), the others
    // log out.
    void start(Download* download, unsigned sessions)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (decided_)
                return;
            decided_ = true;
            download_ = download;
            sessions_ = sessions;
        }
        changed_.notify_all();
    }

    // Runs the work on a thread of the pool as well.
    template <class Work> void alsoRun(Work work)
    {
        threads_.emplace_back([this, work] {
            work();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++finished_;
            }
            changed_.notify_all();
        });
    }

    // Waits until every session that was let in has finished; each wait of
    // the pause lets the caller show progress.
    template <class Pause> void wait(Pause pause)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (finished_ < threads_.size()) {
            changed_.wait_for(lock, kLookAgain);
            lock.unlock();
            pause();
            lock.lock();
        }
    }

private:
    void serve(unsigned index)
    {
        // A session the server refuses (421, a limit per address) is one
        // fewer: the others take its ranges.
        try {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return mayLogOn_ || decided_; });
                if (!mayLogOn_)
                    throw Failure("the first session was not greeted", kFailed);
            }
            FtpSession session(options_);
            // A range needs none of the extensions: without FEAT and OPTS
            // UTF8 the logon is two round trips shorter. A name beyond ASCII
            // keeps them, so that it crosses in UTF-8 as the first's does.
            if (plainAscii(session.url().path))
                session.client().SetUseExtensions(false);
            if (!session.client().Login(logon_))
                throw Failure(session.cause(), failureCode(session.client()));
            Download* download = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return decided_; });
                if (index < sessions_)
                    download = download_;
            }
            if (download != nullptr)
                runSession(session, *download);
            session.client().Logout();
        } catch (const Failure&) {
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++finished_;
        }
        changed_.notify_all();
    }

    ConnectionOptions options_;
    const nsFTP::CLogonInfo logon_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool mayLogOn_ = false;
    bool decided_ = false;
    Download* download_ = nullptr;
    unsigned sessions_ = 0;
    std::size_t finished_ = 0;
    std::vector<std::thread> threads_;
};

// Lets the pool's sessions connect once the server has greeted the first
// one: a server with a limit per address has counted the first by then and
// cannot turn it away for the others.
class Greeted : public nsFTP::CFTPClient::CNotification
{
public:
    Greeted(nsFTP::CFTPClient& client, SessionPool& pool) : client_(client), pool_(pool)
    {
        client_.AttachObserver(this);
    }
    ~Greeted() override
    {
        client_.DetachObserver(this);
        pool_.allowLogon();
    }
    Greeted(const Greeted&) = delete;
    Greeted& operator=(const Greeted&) = delete;

    void OnReplyReceived(const nsFTP::CReply& reply) override
    {
        if (reply.Code()[0] == '2')
            pool_.allowLogon();
    }

private:
    nsFTP::CFTPClient& client_;
    SessionPool& pool_;
};

// Opens the part for the ranges still missing: those of the record when it is
// resumed by one, else with prefix what the part lacks (a part without a
// record is the start of the file, as one session leaves it), else the whole
// file. Writes the record before any byte goes in. Throws Failure.
std::FILE* openSegmentedPart(const LocalTarget& target, const std::string& shown, bool fromRecord, bool prefix,
                             long long size, std::vector<Range>& missing)
{
    const bool resume = fromRecord || prefix;
    long long length = 0;
    std::FILE* file = openPart(target, resume, length);
    if (!fromRecord) {
        missing.clear();
        if (resume && length > size) {
            std::fclose(file);
            throw Failure("cannot resume " + shown + ": the partial file " + target.part() + " (" + bytesText(length) +
                              ") is larger than the remote file (" + bytesText(size) + ")",
                          kMismatch);
        }
        const long long held = resume ? length : 0;
        if (held < size)
            missing.push_back(Range{held, size});
    }
    const std::string record = recordName(target);
    if (!tarntools::platform::allowWritesAt(file) || !writeRecord(record, size, missing)) {
        const int error = errno != 0 ? errno : EIO;
        std::fclose(file);
        throw Failure("cannot write " + record + ": " + systemErrorText(error), kLocalFileError);
    }
    return file;
}

// How the download ended: why it failed (empty: it did not), its exit code,
// and whether the part is worth keeping for --resume.
struct Outcome {
    std::string problem;
    ExitCode code;
    bool keep;
};

// The complete part against the file: its size, then the server's hash where
// it offers one.
Outcome checkPart(const nsFTP::CFTPClient& client, const std::string& remote, const LocalTarget& target, long long size)
{
    std::error_code ec;
    const long long written = static_cast<long long>(fs::file_size(localPath(target.part()), ec));
    if (ec || written != size)
        return Outcome{"the part holds " + bytesText(ec ? 0 : written) + ", not the " + bytesText(size) +
                           " of the SIZE reply",
                       kMismatch, false};
    std::string algorithm;
    if (client.IsConnected() && client.CompareFileHash(remote, localPath(target.part()).wstring(), algorithm) == 1)
        return Outcome{"its " + algorithm + " differs from the server's", kMismatch, false};
    return Outcome{std::string(), kSuccess, false};
}

} // namespace

bool segmentedGet(FtpSession& first, const LocalTarget& target, unsigned segments, bool json)
{
    const ConnectionOptions& options = first.options();
    const std::string record = recordName(target);
    const bool hasRecord = tarntools::platform::fileKind(record) == tarntools::platform::FileKind::regular;
    std::error_code ec;
    if (segments <= 1 && !(options.resume && hasRecord)) {
        // The part is written from its start by one session now.
        if (hasRecord)
            fs::remove(localPath(record), ec);
        first.logon();
        return false;
    }
    nsFTP::CFTPClient& client = first.client();
    const nsFTP::CLogonInfo logon = first.logonInfo();
    // Declared before the pool, whose threads use it until the pool is gone.
    std::unique_ptr<Download> download;
    SessionPool pool(options, logon, segments - 1);
    {
        const Greeted greeted(client, pool);
        first.logon(logon);
    }
    const std::string remote = first.url().path;
    long long size = -1;
    const bool sized = client.FileSize(remote, size) == 0 && size >= 0;
    std::vector<Range> missing;
    const bool resumable = options.resume && hasRecord && sized && readRecord(record, size, missing);
    const unsigned sessions = static_cast<unsigned>(
        std::max(1LL, std::min<long long>(segments, sized ? size / kSmallestSegment : 1)));
    if (!sized || !client.Features().RestStream() || (sessions < 2 && !resumable)) {
        // A part with holes is no file's start that one session could go on from.
        if (hasRecord) {
            fs::remove(localPath(record), ec);
            fs::remove(localPath(target.part()), ec);
        }
        return false;
    }

    const std::string shown = printable(remote);
    // A record that does not fit says the part has holes: it starts anew.
    std::FILE* file = openSegmentedPart(target, shown, resumable, options.resume && !hasRecord, size, missing);
    long long owed = 0;
    for (const Range& range : missing)
        owed += range.to - range.from;

    TransferWatch& watch = first.watch();
    if (json)
        watch.useJsonEvents(false);
    // The sessions' bytes reach the watch from this thread alone.
    client.DetachObserver(&watch);
    watch.begin(size, size - owed, lastElement(remote));

    download = std::make_unique<Download>(remote, target.part(), file, missing, sessions);
    pool.start(download.get(), sessions - 1);
    pool.alsoRun([&first, &download] { runSession(first, *download); });
    pool.wait([&] { watch.add(download->moved.exchange(0)); });
    watch.add(download->moved.exchange(0));
    client.AttachObserver(&watch);

    errno = 0;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno != 0 ? errno : EIO;
    const std::vector<Range> left = download->plan.missing();
    Outcome outcome{download->problem, download->code, !download->fatal};
    if (!closed)
        outcome = Outcome{"cannot write " + target.part() + ": " + systemErrorText(closeError), kLocalFileError,
                          !download->fatal};
    else if (left.empty() && !interruptRequested())
        outcome = checkPart(client, remote, target, size);
    else if (interruptRequested())
        outcome = Outcome{"interrupted by Ctrl-C", kInterrupted, true};
    else if (outcome.problem.empty())
        outcome.problem = "no session could log on";
    const std::string& problem = outcome.problem;
    const ExitCode code = outcome.code;
    const bool keep = outcome.keep;

    if (!problem.empty()) {
        long long held = size;
        for (const Range& range : left)
            held -= range.to - range.from;
        std::string kept;
        if (keep && held > 0 && writeRecord(record, size, left)) {
            kept = "; " + bytesText(held) + " kept in " + target.part() + " for --resume";
        } else {
            fs::remove(localPath(target.part()), ec);
            fs::remove(localPath(record), ec);
        }
        const std::string message = "download of " + shown + " failed: " + problem + kept;
        watch.end(TransferOutcome{false, message, code, std::string()});
        throw Failure(message, code);
    }
    fs::rename(localPath(target.part()), localPath(target.name), ec);
    if (ec) {
        const std::string message = "cannot rename " + target.part() + " to " + target.name + ": " + ec.message();
        watch.end(TransferOutcome{false, message, kLocalFileError, std::string()});
        throw Failure(message, kLocalFileError);
    }
    fs::remove(localPath(record), ec);
    watch.end(TransferOutcome{true, std::string(), kSuccess, std::string()});
    client.Logout();
    if (json)
        finishOutput();
    return true;
}

} // namespace tarntool
