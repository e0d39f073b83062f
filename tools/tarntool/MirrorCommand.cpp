// tarntool ftp mirror: a folder tree from a server to a local folder or the
// other way, through the library's folder transfer. One session lists and
// plans; the files go over --parallel sessions on threads of the tool, each
// with its own client; folders are made before and deletions done after them.
#include "Commands.h"
#include "FtpSession.h"
#include "FtpUrl.h"
#include "Output.h"
#include "ServerText.h"
#include "TransferWatch.h"

#include "platform/Console.h"

#include <tarntools/ftp/FolderTransfer.h>
#include <tarntools/ftp/LogonInfo.h>
#include <tarntools/ftp/RetryPolicy.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace tarntool {
namespace {

using nsFTP::CFolderTransfer;
using nsFTP::CMirrorPlan;
using nsFTP::CRetryPolicy;
using nsFTP::MirrorAction;
using nsFTP::MirrorDirection;
using nsFTP::MirrorStep;

// Four sessions hide the round trips of small files (four files in flight)
// and stay within the limit of connections per address that servers are
// commonly set to (often 5 or more, seldom fewer); a server that refuses one
// costs nothing but that session.
constexpr unsigned kDefaultParallel = 4;
constexpr unsigned kMostParallel = 64;
// The files whose times the first session asks in one run: the first run
// ends soon, so that the other sessions start, and each costs one round trip
// more than the replies take.
constexpr std::size_t kTimesAtOnce = 128;

struct MirrorSettings {
    ConnectionOptions connection;
    std::string source;
    std::string target;
    bool deleteExtra = false;
    bool dryRun = false;
    bool json = false;
    bool verify = false;
    bool followLinks = false;
    unsigned parallel = kDefaultParallel;
    unsigned retries = 0;
    std::vector<std::string> include;
    std::vector<std::string> exclude;
};

// Why a step that was never taken did not arrive.
const char* const kNotStartedCutShort = "not started: the run was cut short";
const char* const kNotStartedNoSession = "not started: no session could log on again";
const char* const kLogonAgainFailed = "the session could not log on again: ";

// The escape sequences of the two-line progress: up a line, erase to its end.
const char* const kCursorUp = "\x1b[1A";
const char* const kEraseLine = "\x1b[K";

// text cut to at most width bytes, not inside a UTF-8 character.
std::string fitted(std::string text, std::size_t width)
{
    if (text.size() <= width)
        return text;
    std::size_t end = width;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// What the run reports, from every thread: a line per finished step and
// refused name (text or a JSON object per line), the files in flight and the
// whole on the terminal, the failed files and the counts of the summary.
class Report : public nsFTP::CFolderObserver
{
public:
    // quiet: no line for a step done, only for failures, refusals and the
    // summary. progress: two lines on the terminal of standard error,
    // redrawn in place (one, where the terminal cannot move the cursor).
    Report(bool json, bool quiet, bool progress)
        : m_json(json),
          m_quiet(quiet),
          m_progress(progress),
          m_twoLines(progress && tarntools::platform::useCursorControls(tarntools::platform::StandardStream::error))
    {}

    void OnRefused(const std::string& path, const char* reason) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_refused;
        if (m_json)
            writeOutput("{\"event\": \"refused\", \"path\": " + jsonString(path) +
                        ", \"reason\": " + jsonString(reason) + "}\n");
        else
            writeOutput("refused  " + printable(path) + ": " + reason + "\n");
    }

    void plan(const CMirrorPlan& plan, bool dryRun)
    {
        const nsFTP::MirrorTotals& t = plan.Totals();
        if (m_json) {
            std::ostringstream out;
            out << "{\"event\": \"plan\", \"files\": " << t.files << ", \"bytes\": " << t.bytes
                << ", \"folders\": " << t.folders << ", \"deletions\": " << t.deletions
                << ", \"unchanged\": " << t.unchanged << ", \"refused\": " << t.refused << "}\n";
            writeOutput(out.str());
            if (dryRun)
                for (const MirrorStep& step : plan.Steps())
                    writeOutput("{\"event\": \"step\", \"action\": \"" + std::string(CMirrorPlan::Word(step.action)) +
                                "\", \"path\": " + jsonString(step.path) + ", \"size\": " + std::to_string(step.size) +
                                ", \"reason\": " + jsonString(step.reason) + "}\n");
        } else if (dryRun) {
            writeOutput(plan.Print());
        }
        if (!dryRun)
            for (const MirrorStep& step : plan.Steps())
                if (step.action == MirrorAction::SkipLink)
                    skippedLink(step);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refused += t.refused;
        m_plannedFiles = t.files;
        m_plannedBytes = t.bytes;
        m_start = std::chrono::steady_clock::now();
    }

    void OnStepStart(const MirrorStep& step) override
    {
        if (!m_progress || !movesFile(step))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inFlight[std::this_thread::get_id()] = InFlight{&step, step.offset};
    }

    // Each session's transfer counts its own bytes: the whole is the sum of
    // what each thread's transfer added since it last reported.
    void OnProgress(const MirrorStep& step, std::int64_t fileBytes, std::int64_t movedBytes) override
    {
        if (!m_progress)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::thread::id thread = std::this_thread::get_id();
        std::int64_t& last = m_lastMoved[thread];
        m_movedBytes += movedBytes - last;
        last = movedBytes;
        m_inFlight[thread] = InFlight{&step, fileBytes};
        const auto now = std::chrono::steady_clock::now();
        if (now - m_drawn < kRedraw)
            return;
        m_drawn = now;
        draw(now);
    }

    void OnStepEnd(const MirrorStep& step, bool done, const nsFTP::Failure& failure) override
    {
        if (step.action == MirrorAction::Skip || step.action == MirrorAction::SkipLink ||
            step.action == MirrorAction::Exclude || step.action == MirrorAction::Refuse ||
            step.action == MirrorAction::Conflict)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool file = movesFile(step);
        m_inFlight.erase(std::this_thread::get_id());
        if (done && file)
            ++m_files;
        const std::string word = CMirrorPlan::Word(step.action);
        // A line of the step goes where the progress was; the next progress
        // draws it again below.
        if (m_progress)
            clearProgress();
        if (done && m_quiet)
            return;
        if (m_json) {
            std::string line = "{\"event\": \"" + std::string(done ? "done" : "failed") + "\", \"action\": \"" + word +
                               "\", \"path\": " + jsonString(step.path);
            if (file)
                line += ", \"size\": " + std::to_string(step.size);
            if (!done)
                line += ", \"error\": " + jsonString(failure.text);
            writeOutput(line + "}\n");
        } else if (done) {
            writeOutput(word + "  " + printable(step.path) +
                        (file ? "  " + std::to_string(step.size) + " bytes" : std::string()) + "\n");
        } else {
            writeOutput("failed  " + printable(step.path) + ": " + printable(failure.text) + "\n");
        }
    }

    // A step that failed for good, after its retries: why, and the cause
    // that decides the exit code.
    void failed(const MirrorStep& step, const std::string& reason, nsFTP::FailureCause cause)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures.push_back(FailedStep{step.path, reason, cause});
    }
    // The steps from next on that no session took.
    void untaken(const std::vector<const MirrorStep*>& steps, std::size_t next, bool cutShort)
    {
        for (std::size_t i = next; i < steps.size(); ++i)
            failed(*steps[i], cutShort ? kNotStartedCutShort : kNotStartedNoSession,
                   cutShort ? nsFTP::FailureCause::Cancelled : nsFTP::FailureCause::ConnectionClosed);
    }
    std::int64_t failures() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::int64_t>(m_failures.size());
    }
    std::int64_t refused() const { return m_refused; }

    // How the run ended, for its exit code: 0 when everything arrived; the
    // code of the cause when nothing arrived and one cause failed every step,
    // or when the local side failed (a full disk: no later file would fit
    // either); else 10, partly done.
    ExitCode exitCode(std::int64_t refusedNames) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failures.empty())
            return m_refused > 0 || refusedNames > 0 ? kPartlyDone : kSuccess;
        bool oneCause = m_refused == 0 && refusedNames == 0;
        for (const FailedStep& failure : m_failures) {
            if (failure.cause == nsFTP::FailureCause::LocalFileError)
                return kLocalFileError;
            oneCause = oneCause && failure.cause == m_failures.front().cause;
        }
        return oneCause && m_files == 0 ? causeCode(m_failures.front().cause) : kPartlyDone;
    }

    // The failed files, each with its reason, then the line of counts.
    void summary(std::int64_t bytes, unsigned sessions)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_progress)
            clearProgress();
        std::sort(m_failures.begin(), m_failures.end(),
                  [](const FailedStep& a, const FailedStep& b) { return a.path < b.path; });
        std::ostringstream out;
        if (m_json) {
            out << "{\"event\": \"summary\", \"files\": " << m_files << ", \"bytes\": " << bytes
                << ", \"failed\": " << m_failures.size() << ", \"refused\": " << m_refused
                << ", \"sessions\": " << sessions << ", \"failures\": [";
            for (std::size_t i = 0; i < m_failures.size(); ++i)
                out << (i ? ", " : "") << "{\"path\": " << jsonString(m_failures[i].path)
                    << ", \"error\": " << jsonString(m_failures[i].reason) << "}";
            out << "]}\n";
        } else {
            if (!m_failures.empty())
                out << "not arrived:\n";
            for (const FailedStep& failure : m_failures)
                out << "  " << printable(failure.path) << ": " << printable(failure.reason) << "\n";
            out << m_files << (m_files == 1 ? " file" : " files") << " transferred, " << bytes << " bytes, "
                << m_failures.size() << " failed, " << m_refused << " refused, " << sessions
                << (sessions == 1 ? " session" : " sessions") << "\n";
        }
        writeOutput(out.str());
    }

private:
    static constexpr std::chrono::milliseconds kRedraw{200};

    struct InFlight {
        const MirrorStep* step;
        std::int64_t bytes;
    };
    struct FailedStep {
        std::string path;
        std::string reason;
        nsFTP::FailureCause cause;
    };

    // A link that is not followed: reported as skipped, with the reason.
    void skippedLink(const MirrorStep& step)
    {
        if (m_quiet)
            return;
        if (m_json)
            writeOutput("{\"event\": \"skipped\", \"action\": \"link\", \"path\": " + jsonString(step.path) +
                        ", \"reason\": " + jsonString(step.reason) + "}\n");
        else
            writeOutput("skipped  " + printable(step.path) + ": " + step.reason + "\n");
    }

    static bool movesFile(const MirrorStep& step)
    {
        return step.action == MirrorAction::Transfer || step.action == MirrorAction::Resume;
    }

    // The caller holds the mutex.
    void clearProgress()
    {
        if (!m_shown)
            return;
        if (m_twoLines)
            std::fputs((std::string("\r") + kEraseLine + kCursorUp + "\r" + kEraseLine).c_str(), stderr);
        else
            std::fputs(("\r" + std::string(m_drawnWidth, ' ') + "\r").c_str(), stderr);
        std::fflush(stderr);
        m_shown = false;
        m_drawnWidth = 0;
    }

    // "files 3/20  1.5 MiB of 15.6 MiB  3.2 MiB/s  0:04 left".
    std::string wholeLine(std::chrono::steady_clock::time_point now) const
    {
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        const double rate = seconds > 0 ? static_cast<double>(m_movedBytes) / seconds : 0.0;
        std::string line = "files " + std::to_string(m_files) + "/" + std::to_string(m_plannedFiles) + "  " +
                           humanBytes(static_cast<double>(m_movedBytes)) + " of " +
                           humanBytes(static_cast<double>(m_plannedBytes)) + "  " + humanBytes(rate) + "/s";
        if (rate > 0 && m_movedBytes < m_plannedBytes) {
            const long long left = static_cast<long long>(static_cast<double>(m_plannedBytes - m_movedBytes) / rate);
            char eta[32];
            std::snprintf(eta, sizeof eta, "  %lld:%02lld left", left / 60, left % 60);
            line += eta;
        }
        return line;
    }

    // "scans/p1.ptx 45%  scans/p2.ptx 10%": the files in flight on every
    // session, each with its share done (its bytes where its size is 0 or
    // unknown).
    std::string currentLine() const
    {
        std::string line;
        for (const auto& entry : m_inFlight) {
            const InFlight& file = entry.second;
            line += (line.empty() ? "" : "  ") + printable(file.step->path) + " ";
            if (file.step->size > 0)
                line += std::to_string(std::min<std::int64_t>(100, file.bytes * 100 / file.step->size)) + "%";
            else
                line += humanBytes(static_cast<double>(file.bytes));
        }
        return line;
    }

    // Both lines, each cut to the terminal's width; the caller holds the mutex.
    void draw(std::chrono::steady_clock::time_point now)
    {
        const int columns = tarntools::platform::terminalColumns(tarntools::platform::StandardStream::error);
        const std::size_t width = static_cast<std::size_t>(columns > 1 ? columns - 1 : 79);
        if (m_twoLines) {
            const std::string text = std::string(m_shown ? kCursorUp : "") + "\r" + fitted(currentLine(), width) +
                                     kEraseLine + "\n" + fitted(wholeLine(now), width) + kEraseLine;
            std::fputs(text.c_str(), stderr);
        } else {
            std::string line = fitted(wholeLine(now) + "  " + currentLine(), width);
            const std::size_t drawn = line.size();
            if (drawn < m_drawnWidth)
                line += std::string(m_drawnWidth - drawn, ' ');
            m_drawnWidth = drawn;
            std::fputs(("\r" + line).c_str(), stderr);
        }
        std::fflush(stderr);
        m_shown = true;
    }

    const bool m_json;
    const bool m_quiet;
    const bool m_progress;
    const bool m_twoLines;
    std::map<std::thread::id, std::int64_t> m_lastMoved;
    std::map<std::thread::id, InFlight> m_inFlight;
    std::int64_t m_movedBytes = 0;
    std::int64_t m_plannedFiles = 0;
    std::int64_t m_plannedBytes = 0;
    std::chrono::steady_clock::time_point m_start, m_drawn;
    bool m_shown = false;
    std::size_t m_drawnWidth = 0;
    mutable std::mutex m_mutex;
    std::int64_t m_files = 0;
    std::int64_t m_refused = 0;
    std::vector<FailedStep> m_failures;
};

// How many of the files (from the first on) have their times: the first
// session asks them a run at a time while the others move the files asked
// already.
class TimedFiles
{
public:
    void publish(std::size_t count)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_timed = count;
        }
        m_changed.notify_all();
    }
    // Returns once the file at index has its time.
    void waitFor(std::size_t index)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return index < m_timed; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_timed = 0;
};

// One session's share of the files: the next step not taken by another,
// with retries; a session whose connection cannot be made again ends and
// leaves its steps to the others.
class Worker
{
public:
    // logon: what every session of the run logs on with, asked once.
    Worker(const MirrorSettings& settings, FtpSession& session, const nsFTP::CLogonInfo& logon,
           MirrorDirection direction, const std::string& remote, const std::wstring& local,
           const nsFTP::MirrorOptions& options, Report& report)
        : m_settings(settings),
          m_session(session),
          m_logon(logon),
          m_transfer(session.client(), direction, remote, local, options),
          m_report(report)
    {
        m_transfer.SetPassive(session.passive());
        m_transfer.AttachObserver(&report);
    }

    // Runs steps taken from next until none is left or the session is lost;
    // with timed, each step once its time is there.
    void run(const std::vector<const MirrorStep*>& steps, std::atomic<std::size_t>& next, TimedFiles* timed = nullptr)
    {
        CRetryPolicy policy(CRetryPolicy::Settings{static_cast<int>(m_settings.retries) + 1, 500, 30000},
                            std::random_device{}());
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            if (index >= steps.size())
                return;
            if (timed != nullptr)
                timed->waitFor(index);
            const MirrorStep& step = *steps[index];
            // A connection lost on an earlier step is made anew.
            if (!m_session.client().IsConnected() && (m_session.stopped() || !relogon())) {
                lost(step);
                return;
            }
            for (int attempt = 1;; ++attempt) {
                if (m_transfer.RunStep(step))
                    break;
                const nsFTP::FailureCause cause = m_transfer.LastFailure().cause;
                const std::int64_t wait = policy.DelayAfter(attempt, CRetryPolicy::ClassifyCause(cause));
                if (wait < 0 || m_session.stopped()) {
                    m_report.failed(step, m_transfer.LastFailure().text, cause);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(wait));
                if (!m_session.client().IsConnected() && !relogon()) {
                    lost(step);
                    return;
                }
            }
        }
    }

    std::int64_t moved() const { return m_transfer.MovedBytes(); }

private:
    bool relogon()
    {
        try {
            m_session.logon(m_logon);
            return true;
        } catch (const Failure& failure) {
            m_logonFailure = failure.what();
            return false;
        }
    }

    // The step this session took but cannot run: stopped, or its logon lost.
    void lost(const MirrorStep& step)
    {
        if (m_session.stopped())
            m_report.failed(step, kNotStartedCutShort, nsFTP::FailureCause::Cancelled);
        else
            m_report.failed(step, kLogonAgainFailed + m_logonFailure, m_session.client().LastFailure().cause);
    }

    const MirrorSettings& m_settings;
    FtpSession& m_session;
    const nsFTP::CLogonInfo& m_logon;
    CFolderTransfer m_transfer;
    Report& m_report;
    std::string m_logonFailure;
};

// The plan's steps by phase: the folders in the plan's order (a folder
// before what it holds); the files as copies, which take the times asked for
// them, the biggest first, so that the small ones that end the run even out
// the sessions' shares; the deletions in the plan's order (what a folder
// holds before the folder).
struct Phases {
    std::vector<const MirrorStep*> folders;
    std::vector<MirrorStep> files;
    std::vector<const MirrorStep*> deletions;
};

Phases phasesOf(const CMirrorPlan& plan)
{
    Phases phases;
    for (const MirrorStep& step : plan.Steps()) {
        if (step.action == MirrorAction::MakeFolder)
            phases.folders.push_back(&step);
        else if (step.action == MirrorAction::Transfer || step.action == MirrorAction::Resume)
            phases.files.push_back(step);
        else if (step.action == MirrorAction::Delete)
            phases.deletions.push_back(&step);
    }
    std::stable_sort(phases.files.begin(), phases.files.end(),
                     [](const MirrorStep& a, const MirrorStep& b) { return a.size > b.size; });
    return phases;
}

nsFTP::MirrorOptions planOptions(const MirrorSettings& settings)
{
    nsFTP::MirrorOptions options;
    options.deleteExtra = settings.deleteExtra;
    options.verify = settings.verify;
    options.followLinks = settings.followLinks;
    options.include = settings.include;
    options.exclude = settings.exclude;
    return options;
}

// The target's top folder, made when missing: the local one of a download
// (a failure ends the run), the server's one of an upload (a refusal is
// left to the listing, which then says why).
void makeTarget(bool download, const std::string& localName, FtpSession& planner, const std::string& remote)
{
    std::error_code error;
    if (download && !std::filesystem::exists(localPath(localName), error)) {
        std::filesystem::create_directories(localPath(localName), error);
        if (error)
            throw Failure("cannot create " + localName + ": " + systemErrorText(error), kLocalFileError);
    }
    if (!download && remote != "/" && !remote.empty())
        (void)planner.client().MakeDirectory(remote);
}

void mirror(MirrorSettings& settings)
{
    const bool download = hasFtpScheme(settings.source);
    if (download == hasFtpScheme(settings.target))
        throw UsageError("one of SOURCE and TARGET must be an ftp:// or ftps:// address, the other a local folder");
    const MirrorDirection direction = download ? MirrorDirection::Download : MirrorDirection::Upload;
    settings.connection.url = download ? settings.source : settings.target;
    const std::string localName = download ? settings.target : settings.source;
    std::error_code error;
    if (!download && !std::filesystem::is_directory(localPath(localName), error))
        throw Failure("cannot read " + localName + ": not a folder", kLocalFileError);

    const nsFTP::MirrorOptions options = planOptions(settings);

    FtpSession planner(settings.connection);
    std::string remote = planner.url().path;
    while (remote.size() > 1 && remote.back() == '/')
        remote.pop_back();
    const std::wstring local = localPath(localName).wstring();
    // Every session and logon again takes this one: a password is asked once.
    const nsFTP::CLogonInfo logon = planner.logonInfo();
    planner.logon(logon);

    const bool progress = !settings.json && !settings.connection.quiet && !settings.dryRun &&
                          tarntools::platform::isTerminal(tarntools::platform::StandardStream::error);
    Report report(settings.json, settings.connection.quiet, progress);
    Worker first(settings, planner, logon, direction, remote, local, options, report);
    CFolderTransfer lister(planner.client(), direction, remote, local, options);
    lister.SetPassive(planner.passive());
    lister.AttachObserver(&report);
    if (!settings.dryRun)
        makeTarget(download, localName, planner, remote);
    std::vector<nsFTP::MirrorEntry> sourceEntries, targetEntries;
    if (!lister.List(sourceEntries, targetEntries)) {
        if (lister.LastFailure().cause == nsFTP::FailureCause::LocalFileError)
            throw Failure("cannot list " + localName + ": " + lister.LastFailure().text, kLocalFileError);
        planner.fail("listing of " + printable(settings.connection.url));
    }
    const CMirrorPlan plan(sourceEntries, targetEntries, lister.Options());
    report.plan(plan, settings.dryRun);
    if (settings.dryRun) {
        finishOutput();
        planner.client().Logout();
        if (!plan.Complete() || lister.RefusedNames() > 0)
            throw Failure("the plan leaves entries out (refused or in conflict)", kPartlyDone);
        return;
    }

    // Folders first, then the files over the sessions, then the deletions.
    Phases phases = phasesOf(plan);
    std::vector<MirrorStep>& fileSteps = phases.files;
    const std::vector<const MirrorStep*>& folders = phases.folders;
    const std::vector<const MirrorStep*>& deletions = phases.deletions;
    std::vector<const MirrorStep*> files;
    for (const MirrorStep& step : fileSteps)
        files.push_back(&step);
    std::atomic<std::size_t> nextFolder{0};

    // The other sessions log on while this one makes the folders; they take
    // files once these are made and the files' times are there, which this
    // one asks a run at a time before it takes files too.
    const unsigned sessions = std::max(1u, std::min<unsigned>(settings.parallel, static_cast<unsigned>(files.size())));
    std::atomic<std::size_t> next{0};
    std::atomic<unsigned> working{1};
    TimedFiles timed;
    std::vector<std::thread> threads;
    std::vector<std::int64_t> movedBy(sessions, 0);
    for (unsigned i = 1; i < sessions; ++i)
        threads.emplace_back([&, i] {
            // A session the server refuses (421, a limit per address) is
            // one fewer: the others take its share.
            try {
                FtpSession session(settings.connection);
                session.logon(logon);
                ++working;
                Worker worker(settings, session, logon, direction, remote, local, options, report);
                worker.run(files, next, &timed);
                movedBy[i] = worker.moved();
                session.client().Logout();
            } catch (const Failure&) {
            }
        });
    first.run(folders, nextFolder);
    report.untaken(folders, nextFolder.load(), planner.stopped());
    for (std::size_t done = 0; done < fileSteps.size();) {
        const std::size_t count = std::min(kTimesAtOnce, fileSteps.size() - done);
        lister.ExactTimes(&fileSteps[done], count);
        done += count;
        timed.publish(done);
    }
    first.run(files, next);
    for (std::thread& thread : threads)
        thread.join();
    report.untaken(files, next.load(), planner.stopped());
    std::atomic<std::size_t> nextDeletion{0};
    first.run(deletions, nextDeletion);
    report.untaken(deletions, nextDeletion.load(), planner.stopped());
    movedBy[0] = first.moved();

    std::int64_t moved = 0;
    for (std::int64_t bytes : movedBy)
        moved += bytes;
    report.summary(moved, working.load());
    finishOutput();
    planner.client().Logout();
    // Ctrl-C and --max-time end the run as such; a lost connection is a
    // failed step like any other, already counted.
    if (planner.stopped())
        throw Failure("mirror cut short: " + planner.cause(), failureCode(planner.client()));
    const ExitCode code = report.exitCode(lister.RefusedNames());
    if (code != kSuccess)
        throw Failure("mirror incomplete: " + std::to_string(report.failures()) + " failed, " +
                          std::to_string(report.refused()) + " refused",
                      code);
}

} // namespace

void addFtpMirrorCommand(CLI::App& app)
{
    CLI::App* ftp = app.get_subcommand("ftp");
    auto settings = std::make_shared<MirrorSettings>();
    auto* cmd = ftp->add_subcommand(
        "mirror",
        "Make TARGET hold what SOURCE holds: a server's folder tree into a local folder (SOURCE an ftp:// "
        "address) or a local tree onto a server (TARGET one). Files go through NAME.part, renamed once complete "
        "and checked by size; a part with the source's time is resumed; modification times are kept. Names "
        "from the server that could leave the target are refused and reported. Exit code 10 when some entries "
        "did not arrive. The password comes from " +
            std::string(kPasswordVariable) + ", ~/.netrc or a prompt on a terminal.");
    cmd->add_option("source", settings->source, "ftp[s]://[user@]host[:port]/folder or a local folder")->required();
    cmd->add_option("target", settings->target, "A local folder or ftp[s]://[user@]host[:port]/folder")->required();
    addConnectionOptions(cmd, settings->connection);
    cmd->add_flag("--delete", settings->deleteExtra, "Delete what only the target holds");
    cmd->add_flag("--dry-run", settings->dryRun, "Print the plan and change nothing");
    cmd->add_option("--include", settings->include, "Only files matching this glob (repeatable)");
    cmd->add_option("--exclude", settings->exclude, "Leave out files and folders matching this glob (repeatable)");
    cmd->add_option("--parallel", settings->parallel,
                    "Sessions for the files (default 4; fewer when the server refuses more)")
        ->check(CLI::Range(1u, kMostParallel));
    cmd->add_option("--retry", settings->retries,
                    "Tries again after a transient failure (dropped connection, time-out), with back-off")
        ->check(CLI::Range(0u, 20u));
    addRateLimitOption(cmd, settings->connection);
    cmd->add_flag("--follow-links", settings->followLinks,
                  "Take a link of the source as what it names (a link into a folder it is in is refused); without, "
                  "links are skipped and reported");
    cmd->add_flag("--json", settings->json, "One JSON object per event and line");
    cmd->add_flag("--verify", settings->verify,
                  "Compare files of the same size by hash and check every file moved by it, where the server "
                  "offers a hash command: HASH first, then XSHA256, XSHA1, XMD5, XCRC");
    cmd->callback([settings] { mirror(*settings); });
}

} // namespace tarntool
