// tarntool ftp get / put / ls: file transfers and listings through the
// library's client. Downloads go into NAME.part, which replaces NAME only when
// the transfer is complete; Ctrl-C aborts (ABOR) and keeps the part for --resume.
#include "Commands.h"
#include "FtpSession.h"
#include "LocalTarget.h"
#include "Output.h"
#include "ServerText.h"

#include "platform/Console.h"
#include "platform/FilePosition.h"
#include "platform/ToolFiles.h"

#include <tarntools/ftp/FTPClient.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>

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

long long localSize(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(localPath(path), ec);
    return ec ? -1 : static_cast<long long>(size);
}

void get(const ConnectionOptions& options, std::string local)
{
    FtpSession session(options);
    const std::string remote = session.url().path;
    if (remote.empty() || remote.back() == '/')
        throw UsageError("the address names no file: " + options.url);
    const bool toStdout = local == kStandardStream;
    if (toStdout && options.resume)
        throw UsageError("--resume needs a local file, not -");
    std::error_code ec;
    if (local.empty())
        local = lastElement(remote);
    else if (!toStdout && fs::is_directory(localPath(local), ec))
        local = utf8Name(localPath(local) / localPath(lastElement(remote)));
    const LocalTarget target = toStdout ? LocalTarget{local} : localTarget(local);
    if (target.direct && options.resume)
        throw UsageError("--resume needs a regular file, not the device or FIFO " + target.name);
    const std::string part = target.part();
    const std::string shown = printable(remote);

    session.logon();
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
    session.watch().begin(-1, offset);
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
                  systemErrorText(out.error ? out.error
                                  : closeError ? closeError
                                               : EIO);
        code = kLocalFileError;
    } else if (!transferred && counts.remoteSize >= 0 && offset > counts.remoteSize) {
        session.watch().end(false);
        throw Failure("cannot resume " + shown + ": the partial file " + part + " (" + bytesText(offset) +
                          ") is larger than the remote file (" + bytesText(counts.remoteSize) + ")",
                      kMismatch);
    } else if (!transferred) {
        problem = session.cause();
        code = failureCode(client);
    }
    session.watch().end(problem.empty());

    if (!problem.empty()) {
        std::string kept;
        if (!toStdout && !target.direct) {
            const bool keep = session.cutShort() || options.resume;
            if (keep && total > 0)
                kept = "; " + bytesText(total) + " kept in " + part + " for --resume";
            else if (!keep)
                fs::remove(localPath(part), ec);
        }
        throw Failure("download of " + shown + " failed: " + problem + kept, code);
    }
    if (!toStdout && !target.direct) {
        fs::rename(localPath(part), localPath(target.name), ec);
        if (ec)
            throw Failure("cannot rename " + part + " to " + target.name + ": " + ec.message(), kLocalFileError);
    }
    client.Logout();
}

void put(const ConnectionOptions& options, const std::string& local, bool unique)
{
    FtpSession session(options);
    std::string remote = session.url().path;
    const bool fromStdin = local == kStandardStream;
    if (fromStdin && (remote.empty() || remote.back() == '/'))
        throw UsageError("an upload of - needs the remote file's name: " + options.url);
    if (fromStdin && options.resume)
        throw UsageError("--resume needs a local file, not -");
    if (remote.empty() || remote.back() == '/')
        remote += utf8Name(localPath(local).filename());
    const std::string shown = printable(remote);
    const long long size = fromStdin ? -1 : localSize(local);
    if (!fromStdin && (size < 0 || !fs::is_regular_file(localPath(local))))
        throw Failure("cannot read " + local + ": not a regular file", kLocalFileError);
    const std::string sourceName = fromStdin ? std::string(kStandardInputName) : local;

    session.logon();
    CFTPClient& client = session.client();
    long long offset = 0;
    if (options.resume && client.FileSize(remote, offset) != 0)
        offset = 0;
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
    session.watch().begin(size, offset);
    bool ok = seeked;
    if (seeked && (fromStdin || offset < size || size == 0))
        ok = client.Upload(source, remote, offset, unique, session.passive());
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
    session.watch().end(problem.empty());
    if (!problem.empty()) {
        const long long sent = session.watch().moved();
        throw Failure("upload of " + sourceName + " to " + shown + " failed: " + problem +
                          (sent > 0 ? "; " + bytesText(sent) + " were sent, --resume goes on from what the server kept"
                                    : std::string()),
                      code);
    }
    client.Logout();
}

const char* kindOf(const CFTPFileStatus& s)
{
    if (s.IsCwdPossible() && s.IsRetrPossible())
        return "link";
    if (s.IsCwdPossible())
        return "folder";
    if (s.IsRetrPossible())
        return "file";
    return "other";
}

const char* exactnessOf(const CFTPFileStatus& s)
{
    switch (s.MTimeType()) {
    case CFTPFileStatus::mtUtc: return "utc";
    case CFTPFileStatus::mtServerMinute: return "minute";
    case CFTPFileStatus::mtServerDay: return "day";
    default: return "unknown";
    }
}

std::string timeOf(const CFTPFileStatus& s)
{
    if (s.MTimeType() == CFTPFileStatus::mtUnknown)
        return std::string();
    const std::time_t t = s.MTime();
    const std::tm* tm = std::gmtime(&t);
    if (tm == nullptr)
        return std::string();
    char text[64];
    std::size_t n = 0;
    switch (s.MTimeType()) {
    case CFTPFileStatus::mtUtc: n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", tm); break;
    case CFTPFileStatus::mtServerMinute: n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", tm); break;
    default: n = std::strftime(text, sizeof text, "%Y-%m-%d", tm); break;
    }
    return std::string(text, n);
}

std::string jsonRecord(const CFTPFileStatus& s, bool longForm)
{
    std::ostringstream out;
    out << "{\"name\": " << jsonString(s.Name());
    if (!isValidUtf8(s.Name()))
        out << ", \"name_hex\": \"" << hexBytes(s.Name()) << "\"";
    if (longForm) {
        out << ", \"kind\": \"" << kindOf(s) << "\", \"size\": ";
        if (s.SizeType() == CFTPFileStatus::stBytes && s.Size64() >= 0)
            out << s.Size64();
        else
            out << "null";
        const std::string time = timeOf(s);
        out << ", \"time\": " << (time.empty() ? std::string("null") : jsonString(time)) << ", \"exactness\": \""
            << exactnessOf(s) << "\", \"attributes\": " << jsonString(s.Attributes());
    }
    out << "}";
    return out.str();
}

std::string textRecord(const CFTPFileStatus& s, bool longForm)
{
    if (!longForm)
        return printable(s.Name()) + "\n";
    std::ostringstream out;
    if (s.SizeType() == CFTPFileStatus::stBytes && s.Size64() >= 0)
        out << kindOf(s) << "\t" << s.Size64();
    else
        out << kindOf(s) << "\t-";
    const std::string time = timeOf(s);
    out << "\t" << (time.empty() ? "-" : time) << " (" << exactnessOf(s) << ")\t"
        << (s.Attributes().empty() ? std::string("-") : printable(s.Attributes())) << "\t" << printable(s.Name())
        << "\n";
    return out.str();
}

void ls(const ConnectionOptions& options, bool longForm, bool json)
{
    FtpSession session(options);
    session.logon();
    CFTPClient& client = session.client();
    // Each entry is printed as it is parsed, so that memory stays bounded
    // whatever the listing's length. A machine-readable listing names the
    // folder itself and its parent; a listing of names does not.
    const bool dropDots = longForm && client.Features().Mlst();
    bool first = true;
    if (json)
        writeOutput("[");
    const nsFTP::TRecordSink print = [&](const CFTPFileStatus& record) {
        if (dropDots && record.IsDot())
            return true;
        if (json)
            writeOutput((first ? "\n  " : ",\n  ") + jsonRecord(record, longForm));
        else
            writeOutput(textRecord(record, longForm));
        first = false;
        return true;
    };
    const bool listed = longForm ? client.ListMachineReadable(session.url().path, print, session.passive())
                                 : client.NameList(session.url().path, print, session.passive());
    // The array is closed whatever happened: what was printed stays valid JSON.
    if (json)
        writeOutput(first ? "]\n" : "\n]\n");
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
    auto local = std::make_shared<std::string>();
    auto* get = ftp->add_subcommand(
        "get", "Download a file (TYPE I) into LOCAL.part, which becomes LOCAL once complete; - writes to stdout. "
               "Ctrl-C aborts and keeps the part for --resume." +
                   passwords);
    get->add_option("url", getOptions->url, "ftp[s]://[user@]host[:port]/path of the file")->required();
    get->add_option("local", *local,
                    "Local file or folder; the remote file's name in the current folder when left out; - for stdout");
    addConnectionOptions(get, *getOptions);
    get->add_flag("--resume", getOptions->resume, "Go on with LOCAL.part from its length (REST)");
    get->add_option("--buffer-size", getOptions->bufferSize, "Transfer buffer in bytes (default 1 MiB)")
        ->check(CLI::Range(2u, 64u << 20));
    get->callback([getOptions, local] { tarntool::get(*getOptions, *local); });

    auto putOptions = std::make_shared<ConnectionOptions>();
    auto source = std::make_shared<std::string>();
    auto unique = std::make_shared<bool>(false);
    auto* put = ftp->add_subcommand(
        "put", "Upload a file (TYPE I); an address ending in / keeps the local name; - reads stdin." + passwords);
    put->add_option("local", *source, "Local file; - for stdin")
        ->required()
        ->check(CLI::ExistingFile | CLI::IsMember({kStandardStream}));
    put->add_option("url", putOptions->url, "ftp[s]://[user@]host[:port]/path of the remote file")->required();
    addConnectionOptions(put, *putOptions);
    put->add_flag("--resume", putOptions->resume, "Append to a partial remote file from its size (APPE)");
    put->add_flag("--unique", *unique, "STOU: let the server choose a unique name");
    put->add_option("--buffer-size", putOptions->bufferSize, "Transfer buffer in bytes (default 1 MiB)")
        ->check(CLI::Range(2u, 64u << 20));
    put->callback([putOptions, source, unique] { tarntool::put(*putOptions, *source, *unique); });

    auto lsOptions = std::make_shared<ConnectionOptions>();
    auto longForm = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    auto* ls = ftp->add_subcommand(
        "ls", "List a folder: names (NLST), or with --long its records: MLSD where the server offers it (exact UTC "
              "times), else the parsed LIST." +
                  passwords);
    ls->add_option("url", lsOptions->url, "ftp[s]://[user@]host[:port]/folder")->required();
    addConnectionOptions(ls, *lsOptions);
    ls->add_flag("--long", *longForm, "Kind, size, time with its exactness, attributes and name of each entry");
    ls->add_flag("--json", *json, "Print the entries as a JSON array; a name that is not UTF-8 also as \"name_hex\"");
    ls->callback([lsOptions, longForm, json] { tarntool::ls(*lsOptions, *longForm, *json); });
}

} // namespace tarntool
