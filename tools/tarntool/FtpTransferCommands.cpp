// tarntool ftp get / put / ls: file transfers and listings through the
// library's client, with a progress bar on a terminal and Ctrl-C as a clean
// abort (ABOR, exit code 1, the partial file kept for --resume).
#include "Commands.h"
#include "FtpLogon.h"
#include "TransferWatch.h"

#include <tarntools/core/TarnConvert.h>
#include <tarntools/ftp/FTPClient.h>

#include "platform/Console.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>

namespace tarntool {
namespace {

using nsFTP::CFTPClient;
using nsFTP::CFTPFileStatus;

const char* const kAnonymous = "anonymous";
const char* const kPasswordVariable = "TARN_FTP_PASSWORD";
const unsigned short kDefaultPort = 21;
struct ConnectionOptions {
    std::string url;
    bool passive = false;
    bool resume = false;
    unsigned int bufferSize = 2048;
    unsigned int timeout = 10;
};

// A logged-on client for the address, with the watch attached.
struct Session {
    FtpUrl url;
    std::unique_ptr<CFTPClient> client;
    std::unique_ptr<TransferWatch> watch;

    explicit Session(const ConnectionOptions& options)
        : url(parseUrl(options.url)),
          client(std::make_unique<CFTPClient>(nsSocket::CreateDefaultBlockingSocketInstance(), options.timeout,
                                              options.bufferSize)),
          watch(std::make_unique<TransferWatch>(*client, tarntools::platform::isTerminal(tarntools::platform::StandardStream::error)))
    {
        client->AttachObserver(watch.get());
        client->SetResumeMode(options.resume);
        const std::string user = url.user.empty() ? kAnonymous : url.user;
        const char* fromEnvironment = std::getenv(kPasswordVariable);
        const std::string password = fromEnvironment ? fromEnvironment : netrcPassword(url.host, user);
        const unsigned short port = url.port ? url.port : kDefaultPort;
        if (!client->Login(nsFTP::CLogonInfo(url.host, port, user, password, "")))
            throw Failure("logon to " + url.host + " failed: " + watch->why());
    }
    // The client goes first: its destruction still logs out and tells the watch.
    ~Session() { client.reset(); }
};

std::string lastElement(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::wstring wideName(const std::string& narrow)
{
    std::wstring wide;
    tarnsdll::TarnConvert::CP_to_UTF16(narrow.c_str(), wide);
    return wide;
}

void get(const ConnectionOptions& options, std::string local)
{
    Session session(options);
    const std::string& remote = session.url.path;
    if (remote.empty() || remote.back() == '/')
        throw UsageError("the address names no file: " + options.url);
    if (local.empty())
        local = lastElement(remote);
    tarntools::platform::catchInterrupt();
    nsFTP::CReply reply;
    if (!session.client->DownloadFile(remote, wideName(local), reply, false, nsFTP::CRepresentation(nsFTP::CType::Image()),
                                      options.passive))
        throw Failure("download of " + remote + " failed: " + session.watch->why());
    session.client->Logout();
}

void put(const ConnectionOptions& options, const std::string& local, bool unique)
{
    Session session(options);
    std::string remote = session.url.path;
    if (remote.empty() || remote.back() == '/')
        remote += lastElement(local);
    tarntools::platform::catchInterrupt();
    nsFTP::CReply reply;
    if (!session.client->UploadFile(wideName(local), remote, reply, unique, nsFTP::CRepresentation(nsFTP::CType::Image()),
                                    options.passive))
        throw Failure("upload of " + local + " failed: " + session.watch->why());
    session.client->Logout();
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
    // The tool runs on one thread, so the standard library's shared result will do.
    const std::tm* tm = std::gmtime(&t);
    if (tm == nullptr)
        return std::string();
    char text[64];
    std::size_t length = 0;
    switch (s.MTimeType()) {
    case CFTPFileStatus::mtUtc: length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", tm); break;
    case CFTPFileStatus::mtServerMinute: length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", tm); break;
    default: length = std::strftime(text, sizeof text, "%Y-%m-%d", tm); break;
    }
    return std::string(text, length);
}

std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void ls(const ConnectionOptions& options, bool longForm, bool json)
{
    Session session(options);
    nsFTP::TFTPFileStatusShPtrVec records;
    const bool listed = longForm ? session.client->List(session.url.path, records, options.passive)
                                 : session.client->NameList(session.url.path, records, options.passive);
    if (!listed)
        throw Failure("listing of " + options.url + " failed: " + session.watch->why());
    session.client->Logout();

    std::ostringstream out;
    if (json)
        out << "[";
    bool first = true;
    for (const nsFTP::TFTPFileStatusShPtr& record : records) {
        const CFTPFileStatus& s = *record;
        if (json) {
            out << (first ? "\n  {" : ",\n  {") << "\"name\": " << jsonText(s.Name());
            if (longForm) {
                out << ", \"kind\": \"" << kindOf(s) << "\", \"size\": ";
                if (s.SizeType() == CFTPFileStatus::stBytes && s.Size() >= 0)
                    out << s.Size();
                else
                    out << "null";
                const std::string time = timeOf(s);
                out << ", \"time\": " << (time.empty() ? std::string("null") : jsonText(time))
                    << ", \"exactness\": \"" << exactnessOf(s) << "\", \"attributes\": " << jsonText(s.Attributes());
            }
            out << "}";
        } else if (longForm) {
            char size[32];
            if (s.SizeType() == CFTPFileStatus::stBytes && s.Size() >= 0)
                std::snprintf(size, sizeof size, "%ld", s.Size());
            else
                std::snprintf(size, sizeof size, "-");
            const std::string time = timeOf(s);
            out << kindOf(s) << "\t" << size << "\t" << (time.empty() ? "-" : time) << " (" << exactnessOf(s)
                << ")\t" << (s.Attributes().empty() ? "-" : s.Attributes()) << "\t" << s.Name() << "\n";
        } else {
            out << s.Name() << "\n";
        }
        first = false;
    }
    if (json)
        out << (first ? "]\n" : "\n]\n");
    std::cout << out.str();
}

void addConnectionOptions(CLI::App* cmd, ConnectionOptions& options)
{
    cmd->add_option("--timeout", options.timeout, "Seconds to wait for the server")->check(CLI::Range(1, 3600));
    cmd->add_flag("--passive", options.passive, "Passive mode: the client connects to the server for the data");
}

} // namespace

void addFtpTransferCommands(CLI::App& app)
{
    CLI::App* ftp = app.get_subcommand("ftp");

    auto getOptions = std::make_shared<ConnectionOptions>();
    auto local = std::make_shared<std::string>();
    auto* get = ftp->add_subcommand("get",
        "Download a file (TYPE I). The password comes from " + std::string(kPasswordVariable) +
        " or ~/.netrc; Ctrl-C aborts and keeps the partial file for --resume.");
    get->add_option("url", getOptions->url, "ftp://[user@]host[:port]/path of the file")->required();
    get->add_option("local", *local, "Local file; the remote file's name in the current folder when left out");
    addConnectionOptions(get, *getOptions);
    get->add_flag("--resume", getOptions->resume, "Append to a partial local file (REST)");
    get->add_option("--buffer-size", getOptions->bufferSize, "Transfer buffer in bytes")
        ->check(CLI::Range(2u, 64u << 20));
    get->callback([getOptions, local] { tarntool::get(*getOptions, *local); });

    auto putOptions = std::make_shared<ConnectionOptions>();
    auto source = std::make_shared<std::string>();
    auto unique = std::make_shared<bool>(false);
    auto* put = ftp->add_subcommand("put", "Upload a file (TYPE I); an address ending in / keeps the local name.");
    put->add_option("local", *source, "Local file")->required()->check(CLI::ExistingFile);
    put->add_option("url", putOptions->url, "ftp://[user@]host[:port]/path of the remote file")->required();
    addConnectionOptions(put, *putOptions);
    put->add_flag("--resume", putOptions->resume, "Append to a partial remote file from its size (APPE)");
    put->add_flag("--unique", *unique, "STOU: let the server choose a unique name");
    put->add_option("--buffer-size", putOptions->bufferSize, "Transfer buffer in bytes")
        ->check(CLI::Range(2u, 64u << 20));
    put->callback([putOptions, source, unique] { tarntool::put(*putOptions, *source, *unique); });

    auto lsOptions = std::make_shared<ConnectionOptions>();
    auto longForm = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    auto* ls = ftp->add_subcommand("ls", "List a folder: names (NLST), or with --long the parsed LIST records");
    ls->add_option("url", lsOptions->url, "ftp://[user@]host[:port]/folder")->required();
    addConnectionOptions(ls, *lsOptions);
    ls->add_flag("--long", *longForm, "Kind, size, time with its exactness, attributes and name of each entry");
    ls->add_flag("--json", *json, "Print the entries as a JSON array");
    ls->callback([lsOptions, longForm, json] { tarntool::ls(*lsOptions, *longForm, *json); });
}

} // namespace tarntool
