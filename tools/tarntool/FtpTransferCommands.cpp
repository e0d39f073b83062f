// tarntool ftp get / put / ls: file transfers and listings through the
// library's client. Downloads go into NAME.part, which replaces NAME only when
// the transfer is complete; Ctrl-C aborts (ABOR) and keeps the part for --resume.
#include "FtpTransferCommands.h"
#include "Commands.h"
#include "FtpBatch.h"
#include "FtpSession.h"
#include "FtpSeveralFiles.h"
#include "FtpUrl.h"
#include "LocalTarget.h"
#include "Output.h"
#include "SegmentedGet.h"
#include "ServerText.h"

#include "platform/Console.h"
#include "platform/FilePosition.h"
#include "platform/ToolFiles.h"

#include <tarntools/ftp/FTPClient.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

namespace tarntool {
namespace {

namespace fs = std::filesystem;
using nsFTP::CFTPClient;
using nsFTP::CFTPFileStatus;

const char* const kStandardStream = "-";
const char* const kStandardOutputName = "standard output";
const char* const kStandardInputName = "standard input";
// An upload reads at most this much at a time: a piece that the read has just
// brought into the processor's cache is still there when the send copies it.
constexpr std::size_t kUploadPiece = 128u << 10;
const char* const kJsonEventsHelp =
    "Instead of the progress line, one JSON object per line on stdout (on stderr when the data goes to stdout): "
    "\"start\" with the name and size, \"progress\", \"end\" with the bytes, seconds and result";

// "/pub/a.txt" gives "a.txt", and a path without a slash is returned whole. A trailing slash would
// give an empty name, which get() rules out beforehand.
std::string lastElement(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string bytesText(long long n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// Where a download's bytes go: a file written unbuffered, so that every byte
// received is on disk even when a second Ctrl-C ends the program, or
// standard output. A write that fails stops the transfer.
struct DownloadTarget {
    std::FILE* file;
    int error = 0;

    nsFTP::CDataSink sink()
    {
        return nsFTP::CDataSink([this](const char* data, std::size_t n) {
            errno = 0;
            if (std::fwrite(data, 1, n, file) == n)
                return true;
            error = errno ? errno : EIO;
            return false;
        });
    }
};

// Where an upload's bytes come from: the local file, read unbuffered in
// pieces that stay in the processor's cache between the read and the send,
// however large the transfer buffer is.
struct UploadOrigin {
    std::FILE* file;
    int error = 0;

    nsFTP::CDataSource source()
    {
        return nsFTP::CDataSource([this](char* buffer, std::size_t n) -> long long {
            errno = 0;
            const std::size_t got = std::fread(buffer, 1, std::min(n, kUploadPiece), file);
            if (got == 0 && std::ferror(file)) {
                error = errno ? errno : EIO;
                return -1;
            }
            return static_cast<long long>(got);
        });
    }
};

// Where servers say which name STOU chose, in its 150 or 226 reply: "150
// FILE: name" (vsftpd, proftpd, pure-ftpd, pyftpdlib), "226 Transfer
// complete (unique file name:name)." (wu-ftpd). The name runs to the end of
// the line, or to the bracket that closes the remark.
struct NameMarker {
    const char* marker;
    const char* ends;
};
const NameMarker kUniqueNameMarkers[] = {
    {"FILE: ", "\r\n"},
    {"unique file name:", ")\r\n"},
};

// The replies that arrive while an upload runs, for the name STOU chose.
class ReplyRecord : public CFTPClient::CNotification
{
public:
    explicit ReplyRecord(CFTPClient& client) : client_(client) { client_.AttachObserver(this); }
    ~ReplyRecord() override { client_.DetachObserver(this); }
    ReplyRecord(const ReplyRecord&) = delete;
    ReplyRecord& operator=(const ReplyRecord&) = delete;
    void OnReplyReceived(const nsFTP::CReply& reply) override { replies_.push_back(reply.Text()); }

    // The name the server chose, as its replies state it; empty when none does.
    std::string chosenName() const
    {
        for (const std::string& reply : replies_) {
            for (const NameMarker& m : kUniqueNameMarkers) {
                const std::size_t at = reply.find(m.marker);
                if (at == std::string::npos)
                    continue;
                const std::size_t from = at + std::strlen(m.marker);
                std::string name = reply.substr(from, reply.find_first_of(m.ends, from) - from);
                if (!name.empty())
                    return name;
            }
        }
        return std::string();
    }

private:
    CFTPClient& client_;
    std::vector<std::string> replies_;
};

// Refuses, before anything is sent, a download into a folder that is not there.
void requireFolderOf(const std::string& local)
{
    const fs::path path = localPath(local);
    const bool named = local.back() == '/' || local.back() == '\\';
    const fs::path folder = named ? path : path.parent_path();
    if (folder.empty())
        return;
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::is_directory(status))
        return;
    throw Failure("cannot write " + local + ": " +
                      (fs::exists(status) ? "it is not in a folder: " + utf8Name(folder) + " is not one"
                                          : "the folder " + utf8Name(folder) + " does not exist"),
                  kLocalFileError);
}

// Returns -1 when the size cannot be read, for instance because the file does not exist. get()
// takes that as an empty part, put() as a failure.
long long localSize(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(localPath(path), ec);
    return ec ? -1 : static_cast<long long>(size);
}

} // namespace

void download(FtpSession& session, const std::string& remote, const LocalTarget& target, bool toStdout)
{
    const ConnectionOptions& options = session.options();
    const std::string part = target.part();
    const std::string shown = printable(remote);
    CFTPClient& client = session.client();

    long long offset = 0;
    DownloadTarget out{stdout};
    if (toStdout) {
        tarntools::platform::useBinaryMode(tarntools::platform::StandardStream::output);
    } else {
        out.file = target.direct ? openDirect(target) : openPart(target, options.resume, offset);
        std::setvbuf(out.file, nullptr, _IONBF, 0);
    }
    const std::string sinkName = toStdout ? std::string(kStandardOutputName) : target.direct ? target.name : part;
    nsFTP::CDataSink sink = out.sink();
    TransferWatch& watch = session.watch();
    const auto fail = [&watch](const std::string& message, ExitCode code) {
        watch.end(TransferOutcome{false, message, code, std::string()});
        throw Failure(message, code);
    };
    watch.begin(-1, offset, lastElement(remote));
    const bool transferred = client.Download(remote, sink, offset, session.passive());
    errno = 0;
    const bool closed = toStdout ? std::fflush(out.file) == 0 : std::fclose(out.file) == 0;
    const int closeError = errno;
    const nsFTP::CTransferCounts& counts = client.LastTransfer();
    const long long total = offset + counts.bytes;

    std::string problem;
    ExitCode code = kFailed;
    if (out.error != 0 || !closed) {
        problem = "cannot write " + sinkName + ": " +
                  systemErrorText(out.error    ? out.error
                                  : closeError ? closeError
                                               : EIO);
        code = kLocalFileError;
    } else if (!transferred && counts.remoteSize >= 0 && offset > counts.remoteSize) {
        fail("cannot resume " + shown + ": the partial file " + part + " (" + bytesText(offset) +
                 ") is larger than the remote file (" + bytesText(counts.remoteSize) + ")",
             kMismatch);
    } else if (!transferred) {
        problem = session.cause();
        code = failureCode(client);
    }

    if (!problem.empty()) {
        std::string kept;
        if (!toStdout && !target.direct) {
            // What came before the connection was cut off is the start of
            // the file, and --resume goes on from it; after a refusal, or
            // with nothing in it, the part goes.
            const bool keep = session.cutShort() || options.resume;
            std::error_code ec;
            if (keep && total > 0)
                kept = "; " + bytesText(total) + " kept in " + part + " for --resume";
            else
                fs::remove(localPath(part), ec);
        }
        fail("download of " + shown + " failed: " + problem + kept, code);
    }
    if (!toStdout && !target.direct) {
        std::error_code ec;
        fs::rename(localPath(part), localPath(target.name), ec);
        if (ec)
            fail("cannot rename " + part + " to " + target.name + ": " + ec.message(), kLocalFileError);
    }
    watch.end(TransferOutcome{true, std::string(), kSuccess, std::string()});
}

std::string upload(FtpSession& session, const std::string& local, long long size, const std::string& remote,
                   bool unique)
{
    const ConnectionOptions& options = session.options();
    const bool fromStdin = local == kStandardStream;
    const std::string shown = printable(remote);
    const std::string sourceName = fromStdin ? std::string(kStandardInputName) : local;
    CFTPClient& client = session.client();
    long long offset = 0;
    if (options.resume && client.FileSize(remote, offset) != 0) {
        offset = 0;
        if (!options.quiet)
            std::cerr << "tarntool: the server gives no size for " << shown << " (" << session.cause()
                      << "): uploading the whole file\n";
    }
    if (!fromStdin && offset > size)
        throw Failure("cannot resume the upload to " + shown + ": the remote file (" + bytesText(offset) +
                          ") is larger than the local file (" + bytesText(size) + ")",
                      kMismatch);
    errno = 0;
    UploadOrigin origin{stdin};
    if (fromStdin)
        tarntools::platform::useBinaryMode(tarntools::platform::StandardStream::input);
    else
        origin.file = tarntools::platform::openFile(local, "rb");
    if (origin.file == nullptr)
        throw Failure("cannot read " + local + ": " + systemErrorText(errno ? errno : EIO), kLocalFileError);
    std::setvbuf(origin.file, nullptr, _IONBF, 0);
    const bool seeked = fromStdin || tarntools::platform::seekFile(origin.file, offset, SEEK_SET);
    nsFTP::CDataSource source = origin.source();
    TransferWatch& watch = session.watch();
    watch.begin(size, offset, fromStdin ? sourceName : utf8Name(localPath(local).filename()));
    bool ok = seeked;
    const ReplyRecord replies(client);
    if (seeked && (fromStdin || offset < size || size == 0))
        ok = client.Upload(source, unique ? std::string() : remote, offset, unique, session.passive());
    if (!fromStdin)
        std::fclose(origin.file);
    std::string problem;
    ExitCode code = kLocalFileError;
    if (origin.error != 0)
        problem = "cannot read " + sourceName + ": " + systemErrorText(origin.error);
    else if (!seeked)
        problem = "cannot read " + sourceName + ": " + systemErrorText(EIO);
    else if (!ok) {
        problem = session.cause();
        code = failureCode(client);
    }
    if (!problem.empty()) {
        const long long sent = watch.moved();
        const std::string message = "upload of " + sourceName + " to " + shown + " failed: " + problem +
                                    (sent > 0 ? "; " + bytesText(sent) +
                                                    " were sent, --resume goes on from what the server kept"
                                              : std::string());
        watch.end(TransferOutcome{false, message, code, std::string()});
        throw Failure(message, code);
    }
    // The name the server chose, for a script to take from standard output.
    const std::string chosen = unique ? replies.chosenName() : std::string();
    const std::string stored = chosen.empty() ? chosen : chosen.front() == '/' ? chosen : remote + chosen;
    watch.end(TransferOutcome{true, std::string(), kSuccess, stored});
    return chosen.empty() ? chosen : stored;
}

namespace {

void get(const ConnectionOptions& options, std::string local, bool json, unsigned segments)
{
    FtpSession session(options);
    const std::string remote = session.url().path;
    if (remote.empty() || remote.back() == '/')
        throw UsageError("the address names no file: " + options.url);
    const bool toStdout = local == kStandardStream;
    if (toStdout && options.resume)
        throw UsageError("--resume needs a local file, not -");
    std::error_code ec;
    // A LOCAL ending in a separator is a folder, which --create-dirs makes.
    if (!toStdout && !local.empty() && options.createDirs)
        makeFolderOf(local);
    if (local.empty())
        local = lastElement(remote);
    else if (!toStdout && fs::is_directory(localPath(local), ec))
        local = utf8Name(localPath(local) / localPath(lastElement(remote)));
    if (!toStdout)
        requireFolderOf(local);
    const LocalTarget target = toStdout ? LocalTarget{local} : localTarget(local);
    if (target.direct && options.resume)
        throw UsageError("--resume needs a regular file, not the device or FIFO " + target.name);

    // A segmented download logs on its sessions at once, the first included.
    if (toStdout || target.direct)
        session.logon();
    else if (segmentedGet(session, target, segments, json))
        return;
    // The events go where the data does not.
    if (json)
        session.watch().useJsonEvents(toStdout);
    download(session, remote, target, toStdout);
    session.client().Logout();
    if (json && !toStdout)
        finishOutput();
}

void put(const ConnectionOptions& options, const std::string& local, bool unique, bool json)
{
    FtpSession session(options);
    std::string remote = session.url().path;
    const bool fromStdin = local == kStandardStream;
    if (fromStdin && !unique && (remote.empty() || remote.back() == '/'))
        throw UsageError("an upload of - needs the remote file's name: " + options.url);
    if (fromStdin && options.resume)
        throw UsageError("--resume needs a local file, not -");
    // STOU takes no name: the upload goes into the folder the address names
    // (or the folder of the file it names), which is made the working folder
    // first, since servers store a STOU with a path in the logon folder.
    std::string folder;
    if (unique) {
        const std::size_t slash = remote.rfind('/');
        folder = slash == std::string::npos ? std::string() : remote.substr(0, slash);
        remote = folder + "/";
        if (folder.empty())
            folder = "/";
    } else if (remote.empty() || remote.back() == '/') {
        remote += utf8Name(localPath(local).filename());
    }
    const std::string shown = printable(remote);
    const long long size = fromStdin ? -1 : localSize(local);
    if (!fromStdin && (size < 0 || !fs::is_regular_file(localPath(local))))
        throw Failure("cannot read " + local + ": not a regular file", kLocalFileError);

    session.logon();
    CFTPClient& client = session.client();
    const std::string remoteFolder = remote.substr(0, remote.rfind('/') + 1);
    std::string cause;
    if (options.createDirs && !makeRemoteFolders(session, remoteFolder, cause))
        throw Failure("cannot make the folder " + printable(remoteFolder) + ": " + cause, kRemoteRefused);
    if (unique && client.ChangeWorkingDirectory(folder) != 0)
        session.fail("change into " + printable(folder));
    if (json)
        session.watch().useJsonEvents(false);
    const std::string stored = upload(session, local, size, remote, unique);
    if (unique && stored.empty())
        std::cerr << "tarntool: the server did not say which name it chose in " << shown << "\n";
    else if (unique && !json)
        writeOutput(printable(stored) + "\n");
    client.Logout();
    finishOutput();
}

std::string_view kindOf(const CFTPFileStatus& s)
{
    if (s.IsCwdPossible() && s.IsRetrPossible())
        return "link";
    if (s.IsCwdPossible())
        return "folder";
    if (s.IsRetrPossible())
        return "file";
    return "other";
}

std::string_view exactnessOf(const CFTPFileStatus& s)
{
    switch (s.MTimeType()) {
    case CFTPFileStatus::mtUtc: return "utc";
    case CFTPFileStatus::mtServerMinute: return "minute";
    case CFTPFileStatus::mtServerDay: return "day";
    default: return "unknown";
    }
}

// The pieces a listing is written in, but to a terminal.
constexpr std::size_t kListingOutputPiece = std::size_t(64) << 10;

// The width digits of value (0 to 10^width - 1), zero-padded, at text.
void putDigits(char* text, long long value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The text "YYYY-MM-DD" of a day counted from 1970-01-01, by the civil
// calendar's arithmetic; false for a year outside 1000 to 9999, whose text
// strftime writes in other widths.
bool putDate(char* text, long long days)
{
    // Days since 0000-03-01 in eras of 400 years of 146,097 days each.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const long long month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1000 || year > 9999)
        return false;
    putDigits(text, year, 4);
    text[4] = '-';
    putDigits(text + 5, month, 2);
    text[7] = '-';
    putDigits(text + 8, day, 2);
    return true;
}

// The UTC date and time of a moment, by the civil calendar's arithmetic,
// written at p; the end of the text, or nullptr for a year outside 1000 to
// 9999, whose text strftime writes in other widths. A listing of 100,000
// entries asks this 100,000 times, and the C library's gmtime and strftime
// took a tenth of the listing's time.
char* putUtc(char* p, long long t, CFTPFileStatus::T_enMTimeType type)
{
    constexpr long long kSecondsPerDay = 86400;
    long long days = t / kSecondsPerDay, seconds = t % kSecondsPerDay;
    if (seconds < 0) {
        seconds += kSecondsPerDay;
        --days;
    }
    // The entries of a listing share few days: the last day's text is kept,
    // and only a new day is worked out.
    thread_local long long lastDay = LLONG_MIN;
    thread_local bool lastDayWritable = false;
    thread_local char lastDate[10];
    if (days != lastDay) {
        lastDayWritable = putDate(lastDate, days);
        lastDay = days;
    }
    if (!lastDayWritable)
        return nullptr;
    // "YYYY-MM-DD", then "THH:MM:SSZ" (utc) or " HH:MM" (minute).
    std::memcpy(p, lastDate, sizeof lastDate);
    switch (type) {
    case CFTPFileStatus::mtUtc:
        p[10] = 'T';
        putDigits(p + 11, seconds / 3600, 2);
        p[13] = ':';
        putDigits(p + 14, seconds / 60 % 60, 2);
        p[16] = ':';
        putDigits(p + 17, seconds % 60, 2);
        p[19] = 'Z';
        return p + 20;
    case CFTPFileStatus::mtServerMinute:
        p[10] = ' ';
        putDigits(p + 11, seconds / 3600, 2);
        p[13] = ':';
        putDigits(p + 14, seconds / 60 % 60, 2);
        return p + 16;
    default: return p + 10;
    }
}

// Room for any text putTime writes.
constexpr std::size_t kTimeRoom = 64;

// The entry's time, in the form of its exactness, written at p (which has
// kTimeRoom bytes); the end of the text, or p when it has none that can be
// written.
char* putTime(char* p, const CFTPFileStatus& s)
{
    if (s.MTimeType() == CFTPFileStatus::mtUnknown)
        return p;
    const std::time_t t = s.MTime();
    if (char* end = putUtc(p, static_cast<long long>(t), s.MTimeType()))
        return end;
    const std::tm* tm = std::gmtime(&t);
    if (tm == nullptr)
        return p;
    switch (s.MTimeType()) {
    case CFTPFileStatus::mtUtc: return p + std::strftime(p, kTimeRoom, "%Y-%m-%dT%H:%M:%SZ", tm);
    case CFTPFileStatus::mtServerMinute: return p + std::strftime(p, kTimeRoom, "%Y-%m-%d %H:%M", tm);
    default: return p + std::strftime(p, kTimeRoom, "%Y-%m-%d", tm);
    }
}

std::string timeOf(const CFTPFileStatus& s)
{
    char text[kTimeRoom];
    return std::string(text, putTime(text, s));
}

// The text at p; its end.
char* put(char* p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// The entry's name relative to the listed folder, as NLST gives it in any of
// its forms ("/pub/x", "/pub//x", "pub/x", "x"): what follows the last slash.
// A view into name: no new text for each entry.
std::string_view bareName(const std::string& name)
{
    // A record's name from LIST or MLSD holds no slash, nearly always.
    if (name.find('/') == std::string::npos)
        return name;
    const char* const begin = name.data();
    const char* end = begin + name.size();
    while (end != begin && end[-1] == '/')
        --end;
    const char* start = end;
    while (start != begin && start[-1] != '/')
        --start;
    return std::string_view(start, static_cast<std::size_t>(end - start));
}

std::string jsonRecord(const CFTPFileStatus& s, const std::string& name, bool longForm)
{
    std::string out = "{\"name\": " + jsonString(name);
    if (!isValidUtf8(name))
        out += ", \"name_hex\": \"" + hexBytes(name) + "\"";
    if (longForm) {
        out += ", \"kind\": \"";
        out += kindOf(s);
        out += "\", \"size\": ";
        if (s.SizeType() == CFTPFileStatus::stBytes && s.Size64() >= 0)
            out += std::to_string(s.Size64());
        else
            out += "null";
        const std::string time = timeOf(s);
        out += ", \"time\": " + (time.empty() ? std::string("null") : jsonString(time)) + ", \"exactness\": \"";
        out += exactnessOf(s);
        out += "\", \"attributes\": " + jsonString(s.Attributes());
    }
    out += "}";
    return out;
}

// Whether the eight bytes of word are all printable ASCII (0x20 to 0x7E): no
// byte borrows below 0x20 and none carries into or holds its high bit. A
// borrow or carry runs only from a byte that is not printable itself.
bool plainWord(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = 0x8080808080808080u;
    const std::uint64_t below = (word - 0x20 * kOnes) & ~word;
    const std::uint64_t above = (word + kOnes) | word;
    return ((below | above) & kHighBits) == 0;
}

// The text at p when it is printable ASCII throughout, as nearly every name
// is; the end of the copy, or nullptr at the first other byte. Eight bytes a
// step, the rest one by one.
char* putPlain(char* p, std::string_view text)
{
    const char* from = text.data();
    const char* const end = from + text.size();
    for (std::uint64_t word; end - from >= 8; from += 8, p += 8) {
        std::memcpy(&word, from, 8);
        if (!plainWord(word))
            return nullptr;
        std::memcpy(p, &word, 8);
    }
    for (; from < end; ++from) {
        if (*from < 0x20 || *from >= 0x7F)
            return nullptr;
        *p++ = *from;
    }
    return p;
}

// Room for the fields putRecordHead writes: kind, size (at most 20 digits),
// time, exactness, and their separators.
constexpr std::size_t kRecordHeadRoom = 8 + 24 + kTimeRoom + 16;

// The fields of a long record before its attributes, written at p; their end.
char* putRecordHead(char* p, const CFTPFileStatus& s)
{
    p = put(p, kindOf(s));
    *p++ = '\t';
    if (s.SizeType() == CFTPFileStatus::stBytes && s.Size64() >= 0)
        p = std::to_chars(p, p + 24, s.Size64()).ptr;
    else
        *p++ = '-';
    *p++ = '\t';
    char* const time = p;
    p = putTime(p, s);
    if (p == time)
        *p++ = '-';
    p = put(p, " (");
    p = put(p, exactnessOf(s));
    return put(p, ")\t");
}

// The entry's line appended to out. It is written in place, in out's room:
// an append per field cost more than the parse. Only a line with a text to
// escape is finished field by field.
void appendTextRecord(const CFTPFileStatus& s, std::string_view name, bool longForm, std::string& out)
{
    const std::string_view attributes = s.Attributes().empty() ? std::string_view("-") : s.Attributes();
    const std::size_t at = out.size();
    out.resize(at + kRecordHeadRoom + attributes.size() + name.size() + 2);
    char* p = &out[at];
    if (longForm)
        p = putRecordHead(p, s);
    const std::size_t headEnd = static_cast<std::size_t>(p - out.data());
    if (longForm && (p = putPlain(p, attributes)) != nullptr)
        *p++ = '\t';
    if (p != nullptr && (p = putPlain(p, name)) != nullptr) {
        *p++ = '\n';
        out.resize(static_cast<std::size_t>(p - out.data()));
        return;
    }
    out.resize(headEnd);
    if (longForm) {
        appendPrintable(out, attributes);
        out += '\t';
    }
    appendPrintable(out, name);
    out += '\n';
}

// The parsed LIST of the address's path. A server builds every entry's path
// when LIST names the folder (vsftpd: some 6 ms more for 100,000 entries),
// so a folder is entered first and listed as the working folder, as curl
// does. A path CWD refuses (a file, a pattern) is named to LIST as before; the
// root, where the logon left the session, needs no CWD and is listed as before.
bool listFromTheFolder(FtpSession& session, const nsFTP::TRecordSink& print)
{
    CFTPClient& client = session.client();
    const std::string& path = session.url().path;
    if (path.empty() || path == "/")
        return client.ListMachineReadable(path, print, session.passive());
    switch (client.ChangeWorkingDirectory(path)) {
    case 0: return client.ListMachineReadable(std::string(), print, session.passive());
    case -1: return false;
    default: return client.ListMachineReadable(path, print, session.passive());
    }
}

void ls(const ConnectionOptions& options, bool longForm, bool json)
{
    FtpSession session(options);
    session.logon();
    CFTPClient& client = session.client();
    // Each entry is printed as it is parsed, so that memory stays bounded
    // whatever the listing's length. Every form prints the bare names of the
    // folder's entries, as curl -l does: neither the folder itself nor its
    // parent ("." and ".."), which a machine-readable listing names and some
    // servers' NLST gives as "/pub/.".
    bool first = true;
    // The entries gather in pending, which goes out in pieces of 64 KiB: into
    // a file or a pipe a long listing then takes one write for hundreds of
    // entries, not one for every few. A terminal gets each entry at once.
    const bool toTerminal = tarntools::platform::isTerminal(tarntools::platform::StandardStream::output);
    std::string pending = json ? "[" : "";
    const auto flush = [&pending] {
        writeOutput(pending);
        pending.clear();
    };
    // The entry's bare name for JSON, its room reused from entry to entry.
    std::string name;
    const nsFTP::TRecordSink print = [&](const CFTPFileStatus& record) {
        const std::string_view bare = bareName(record.Name());
        if (bare.empty() || bare == "." || bare == "..")
            return true;
        if (json) {
            name.assign(bare);
            pending += (first ? "\n  " : ",\n  ") + jsonRecord(record, name, longForm);
        } else {
            appendTextRecord(record, bare, longForm, pending);
        }
        first = false;
        if (toTerminal || pending.size() >= kListingOutputPiece)
            flush();
        return true;
    };
    bool listed = false;
    if (!longForm)
        listed = client.NameList(session.url().path, print, session.passive());
    else if (!client.Features().Mlst())
        listed = listFromTheFolder(session, print);
    else
        listed = client.ListMachineReadable(session.url().path, print, session.passive());
    // The array is closed whatever happened: what was printed stays valid JSON.
    if (json)
        pending += first ? "]\n" : "\n]\n";
    flush();
    if (!listed) {
        finishOutput();
        session.fail("listing of " + printable(options.url));
    }
    client.Logout();
    finishOutput();
}

} // namespace

void addFtpTransferCommands(CLI::App& app)
{
    CLI::App* ftp = app.get_subcommand("ftp");
    const std::string passwords = " The password comes from " + std::string(kPasswordVariable) +
                                  ", ~/.netrc or a prompt on a terminal.";

    auto getOptions = std::make_shared<ConnectionOptions>();
    auto getWords = std::make_shared<std::vector<std::string>>();
    auto* get = ftp->add_subcommand(
        "get", "Download a file (TYPE I) into LOCAL.part, which becomes LOCAL once complete; - writes to stdout. "
               "Several addresses, or one whose last element is a glob ('ftp://host/pub/*.ptx'), download into the "
               "folder LOCAL (the current folder when left out), one logon per server; a file that fails does not "
               "stop the others. Ctrl-C aborts and keeps the part for --resume." +
                   passwords);
    get->add_option("url", *getWords,
                    "ftp[s]://[user@]host[:port]/path of each file, then LOCAL: a file or folder (the remote file's "
                    "name in the current folder when left out; - for stdout), the folder for several files")
        ->required();
    addConnectionOptions(get, *getOptions);
    get->add_flag("--resume", getOptions->resume, "Go on with LOCAL.part from its length (REST)");
    get->add_flag("--create-dirs", getOptions->createDirs, "Make the local folders LOCAL needs");
    addRateLimitOption(get, *getOptions);
    get->add_option("--buffer-size", getOptions->bufferSize, "Transfer buffer in bytes (default 1 MiB)")
        ->check(CLI::Range(2u, 64u << 20));
    auto getJson = std::make_shared<bool>(false);
    get->add_flag("--json", *getJson, kJsonEventsHelp)->excludes(get->get_option("--quiet"));
    auto segments = std::make_shared<unsigned>(1);
    get->add_option("--segments", *segments,
                    "Sessions that each take a range of the file (REST), written by offset into LOCAL.part; one "
                    "for a file under 2 MiB, stdout, a device, or a server without SIZE or REST STREAM (default 1)")
        ->check(CLI::Range(1u, 64u));
    get->callback([getOptions, getWords, getJson, segments] {
        // The last word is LOCAL unless it is an address (or the only word).
        std::vector<std::string> addresses = *getWords;
        std::string local;
        if (addresses.size() > 1 && !hasFtpScheme(addresses.back())) {
            local = addresses.back();
            addresses.pop_back();
        }
        TlsOptions tls = getOptions->tls;
        if (addresses.size() == 1 && parseUrl(takeTlsScheme(addresses.front(), tls)).pattern.empty()) {
            getOptions->url = addresses.front();
            tarntool::get(*getOptions, local, *getJson, *segments);
        } else {
            if (*segments > 1)
                throw UsageError("--segments takes one file, not several or a pattern");
            getSeveral(*getOptions, addresses, local, *getJson);
        }
    });

    auto putOptions = std::make_shared<ConnectionOptions>();
    auto source = std::make_shared<std::string>();
    auto putWords = std::make_shared<std::vector<std::string>>();
    auto unique = std::make_shared<bool>(false);
    auto* put = ftp->add_subcommand(
        "put", "Upload a file (TYPE I); an address ending in / keeps the local name; - reads stdin. Several files go "
               "into the folder the address names (ending in /), one logon; a file that fails does not stop the "
               "others." +
                   passwords);
    put->add_option("local", *source, "Local file; - for stdin")
        ->required()
        ->check(CLI::ExistingFile | CLI::IsMember({kStandardStream}));
    put->add_option("url", *putWords,
                    "Further local files, then ftp[s]://[user@]host[:port]/path of the remote file, or the remote "
                    "folder/ of several")
        ->required();
    addConnectionOptions(put, *putOptions);
    put->add_flag("--resume", putOptions->resume, "Append to a partial remote file from its size (APPE)");
    addRateLimitOption(put, *putOptions);
    put->add_flag("--unique", *unique,
                  "STOU into the folder the address names (its working folder): the server chooses a unique name, "
                  "which is printed")
        ->excludes(put->get_option("--resume"));
    put->add_flag("--create-dirs", putOptions->createDirs, "Make the remote folders the address names (MKD)");
    put->add_option("--buffer-size", putOptions->bufferSize, "Transfer buffer in bytes (default 1 MiB)")
        ->check(CLI::Range(2u, 64u << 20));
    auto putJson = std::make_shared<bool>(false);
    put->add_flag("--json", *putJson, kJsonEventsHelp)->excludes(put->get_option("--quiet"));
    put->callback([putOptions, source, putWords, unique, putJson] {
        std::vector<std::string> files{*source};
        files.insert(files.end(), putWords->begin(), putWords->end() - 1);
        // The further files are checked as the first, before connecting, by
        // their UTF-8 names.
        for (std::size_t i = 1; i < files.size(); ++i) {
            std::error_code ec;
            const fs::file_status status = fs::status(localPath(files[i]), ec);
            if (!fs::exists(status))
                throw UsageError("local: File does not exist: " + files[i]);
            if (fs::is_directory(status))
                throw UsageError("local: File is actually a directory: " + files[i]);
        }
        putOptions->url = putWords->back();
        if (files.size() == 1)
            tarntool::put(*putOptions, files.front(), *unique, *putJson);
        else if (*unique)
            throw UsageError("--unique takes one file");
        else
            putSeveral(*putOptions, files, putOptions->url, *putJson);
    });

    auto lsOptions = std::make_shared<ConnectionOptions>();
    auto longForm = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    auto* ls = ftp->add_subcommand(
        "ls", "List a folder: names (NLST), or with --long its records: MLSD where the server offers it (exact UTC "
              "times), else the parsed LIST (of the folder, entered first with CWD; a file by its name)." +
                  passwords);
    ls->add_option("url", lsOptions->url, "ftp[s]://[user@]host[:port]/folder")->required();
    addConnectionOptions(ls, *lsOptions);
    ls->add_flag("--long", *longForm, "Kind, size, time with its exactness, attributes and name of each entry");
    ls->add_flag("--json", *json, "Print the entries as a JSON array; a name that is not UTF-8 also as \"name_hex\"");
    ls->callback([lsOptions, longForm, json] { tarntool::ls(*lsOptions, *longForm, *json); });
}

} // namespace tarntool
