// tarntool demo: the library's main job on built-in data, end to end. A local
// FTP server holds a generated scan profile (or a server the user names holds
// a profile of theirs); the demo downloads it, reads the points, draws them as
// DXF, plots the profile, writes an HTML report and a log, records every step
// for undo and stores the undo file.
#include "Commands.h"
#include "FtpLogon.h"
#include "FtpSession.h"
#include "Output.h"
#include "PointFile.h"
#include "ServerText.h"
#include "TransferWatch.h"

#include <tarntools/tarntools.h>

#include "platform/ChildProcess.h"
#include "platform/Console.h"
#include "platform/ToolFiles.h"
#include "platform/ToolProcess.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace tarntool {
namespace fs = std::filesystem;

namespace {

// Python of Debian's python3-pyftpdlib: anonymous read access to the folder
// given as argument, on a free loopback port that it prints first.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kServerScript = R"(import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.address[1], flush=True)
server.serve_forever(timeout=0.5)
)";
constexpr int kServerStartMilliseconds = 10000;

// The files the demo writes into its output folder.
constexpr const char* kScanFile = "scan-profile.xyz";
constexpr const char* kDrawingFile = "scan-profile.dxf";
constexpr const char* kPlotFile = "profile.gif";
constexpr const char* kReportFile = "report.html";
constexpr const char* kLogFile = "demo.log";
constexpr const char* kUndoFile = "undo.xml";

constexpr const char* kDefaultOut = "tarntool-demo";
constexpr const char* kDefaultUnit = "Feet and Inches";
constexpr const char* kAnonymous = "anonymous";
constexpr unsigned kFtpTimeoutSeconds = 10;
constexpr long kFtpBufferBytes = 65536;

// Times as the report and the log give them: local time with its offset from UTC.
constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";
constexpr int kMinutesPerDay = 24 * 60;

// The generated profile: a terrain section 120 m long, one point every 0.5 m,
// with a scan station label every 20 m.
constexpr int kProfilePoints = 241;
constexpr double kPointSpacing = 0.5;
constexpr int kStationEvery = 40;

std::wstring wide(const std::string& narrow)
{
    std::wstring w;
    tarnsdll::TarnConvert::CP_to_UTF16(narrow.c_str(), w);
    return w;
}

// A number with a fixed count of decimals and '.' as the decimal point, in
// every locale.
std::string fixed(double value, int decimals)
{
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                                 decimals);
    return std::string(buffer, r.ptr);
}

// The local time's offset from UTC as " +HHMM", from the two calendars
// themselves: strftime's %z names the zone instead on some C libraries.
std::string zoneOffset(const std::tm& local, const std::tm& utc)
{
    int days = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year)
        days = local.tm_year > utc.tm_year ? 1 : -1;
    const int minutes = days * kMinutesPerDay + (local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min;
    const int size = minutes < 0 ? -minutes : minutes;
    char text[16];
    std::snprintf(text, sizeof text, " %c%02d%02d", minutes < 0 ? '-' : '+', size / 60, size % 60);
    return text;
}

// "2026-12-25 06:52:51 +0100", with ".123" after the seconds when milliseconds is set.
std::string localTime(std::chrono::system_clock::time_point when, bool milliseconds)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{}, utc{};
    if (const std::tm* parts = std::localtime(&seconds))
        local = *parts;
    if (const std::tm* parts = std::gmtime(&seconds))
        utc = *parts;
    char date[32];
    std::strftime(date, sizeof date, kTimeFormat, &local);
    std::string text = date;
    if (milliseconds) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms));
        text += fraction;
    }
    return text + zoneOffset(local, utc);
}

double terrainHeight(double x)
{
    return 312.0 + 4.0 * std::sin(x / 19.0) + 1.5 * std::sin(x / 5.3 + 1.0) + 0.02 * x;
}

// One step of the demo as an undo item: what was done and which file it wrote.
class DemoStepItem : public tarntools::BaseUndoItem
{
public:
    static constexpr const wchar_t* kId = L"DemoStep";
    static constexpr const char* kMessageKey = "message";

    DemoStepItem() = default;
    DemoStepItem(const std::wstring& step, const std::wstring& file, const std::wstring& what)
        : step_(step), file_(file)
    {
        message = what;
    }

    std::wstring getId() override { return kId; }
    void setUndoAttributes(tarntools::UndoAttributes& attrs) override
    {
        message = attrs[kMessageKey];
        step_ = attrs["step"];
        file_ = attrs["file"];
    }
    void getUndoAttributes(tarntools::UndoAttributes& attrs) override
    {
        attrs[kMessageKey] = message;
        attrs["step"] = step_;
        attrs["file"] = file_;
    }
    // Undoing a step of the demo takes away the file it wrote.
    void undoItem() override { tarnsdll::FileName(file_).Delete(); }

private:
    std::wstring step_;
    std::wstring file_;
};

tarntools::UndoItemPtr createDemoStep()
{
    return std::make_shared<DemoStepItem>();
}

// Everything the steps share: the output folder, the log and the files written.
class Run
{
public:
    Run(const fs::path& out, const std::string& unit)
        : out_(out), unit_(unit), started_(std::chrono::system_clock::now())
    {}

    const fs::path& out() const { return out_; }
    const std::string& unit() const { return unit_; }
    std::chrono::system_clock::time_point started() const { return started_; }
    std::string path(const char* name) const { return (out_ / name).u8string(); }

    void startLog()
    {
        tarnsdll::FileName name(wide(path(kLogFile)));
        name.Delete();
        log_.SetLogFileName(name);
        log_.Enable(true);
    }

    // Says what a step did, on stdout and in the log (after the time of the
    // line), and records it for undo with what it did as its message.
    void done(const std::string& step, const char* file, const std::string& what)
    {
        // What a step did can carry a server's or a file's text: it reaches
        // the terminal and the log escaped.
        const std::string shown = printable(what);
        std::cout << step << ": " << shown << "\n";
        log_.printf("%s %s: %s", localTime(std::chrono::system_clock::now(), true).c_str(), step.c_str(),
                    shown.c_str());
        if (file != nullptr) {
            written_.push_back(file);
            tarntools::undoContainer.addUndoItem(
                std::make_shared<DemoStepItem>(wide(step), wide(path(file)), wide(step + ": " + what)));
        }
    }

    const std::vector<std::string>& written() const { return written_; }

    std::vector<tarntools::TarnVec3dDxf> points;
    double remoteSize = 0;
    std::string source = "a local FTP server";

private:
    fs::path out_;
    std::string unit_;
    std::chrono::system_clock::time_point started_;
    tarn::Log log_;
    std::vector<std::string> written_;
};

void writeScanFile(const fs::path& path)
{
    std::ofstream file(path, std::ios::binary);
    file << "# terrain profile, x y z [station]\n";
    for (int i = 0; i < kProfilePoints; ++i) {
        const double x = i * kPointSpacing;
        const double y = 0.15 * std::sin(x / 7.0);
        file << fixed(x, 3) << ' ' << fixed(y, 3) << ' ' << fixed(terrainHeight(x), 3);
        if (i % kStationEvery == 0)
            file << " S" << i / kStationEvery + 1;
        file << '\n';
    }
    if (!file)
        throw Failure("cannot write " + path.u8string());
}

// The password for a named user, as the ftp commands find it; the anonymous
// logon sends the library's anonymous password.
std::string passwordFor(const FtpUrl& url, const std::string& user)
{
    return user == kAnonymous ? nsFTP::AnonymousPassword() : ftpPassword(url.host, user);
}

// Downloads the file at url into the output folder as the scan file, as
// ftp get does (Download into a file, the causes of failures as its own),
// with the TLS mode and check of secured; the size the server stated.
long long fetch(Run& run, const FtpUrl& url, const TlsOptions& tls, const nsFTP::CLogonInfo& secured)
{
    const std::string user = url.user.empty() ? kAnonymous : url.user;
    const unsigned short port = url.port != 0 ? url.port : defaultPort(tls);
    nsFTP::CFTPClient client(nsSocket::CreateDefaultBlockingSocketInstance(), kFtpTimeoutSeconds, kFtpBufferBytes);
    const auto why = [&client] { return failureText(client, kFtpTimeoutSeconds, 0, false); };
    TransferWatch watch(client, tarntools::platform::isTerminal(tarntools::platform::StandardStream::error));
    nsFTP::CLogonInfo info(url.host, port, user, passwordFor(url, user), "");
    info.SetTls(secured.TlsMode(), secured.TlsVerification());
    if (!client.Login(info))
        throw Failure("logon to " + url.host + ":" + std::to_string(port) + " failed: " + why(), failureCode(client));
    const std::string local = run.path(kScanFile);
    errno = 0;
    std::FILE* file = tarntools::platform::openFile(local, "wb");
    if (file == nullptr)
        throw Failure("cannot write " + local + ": " + systemErrorText(errno ? errno : EIO), kLocalFileError);
    int writeError = 0;
    nsFTP::CDataSink sink([&](const char* data, std::size_t n) {
        errno = 0;
        if (std::fwrite(data, 1, n, file) == n)
            return true;
        writeError = errno ? errno : EIO;
        return false;
    });
    watch.begin(-1, 0);
    const bool done = client.Download(url.path, sink, 0, true);
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (writeError == 0 && !closed)
        writeError = errno ? errno : EIO;
    watch.end(done && writeError == 0);
    if (writeError != 0)
        throw Failure("cannot write " + local + ": " + systemErrorText(writeError), kLocalFileError);
    if (!done)
        throw Failure("download of " + printable(url.path) + " failed: " + why(), failureCode(client));
    client.Logout();
    return std::max(client.LastTransfer().remoteSize, 0LL);
}

void reportDownload(Run& run, const std::string& user, long long size, const char* after)
{
    run.remoteSize = static_cast<double>(size);
    run.done("download", kScanFile,
             "logged on as " + user + " and fetched " + std::to_string(size) + " bytes in passive mode" + after);
}

// The generated scan file on a local FTP server that the demo starts and stops.
void downloadFromOwnServer(Run& run, const fs::path& serverRoot)
{
    writeScanFile(serverRoot / kScanFile);
    tarntools::platform::ChildProcess server({kPython, "-c", kServerScript, serverRoot.string()},
                                             (serverRoot.parent_path() / "ftp-server.err").string());
    std::string portText;
    if (!server.readLine(portText, kServerStartMilliseconds))
        throw Failure("the local FTP server (pyftpdlib) did not start; is python3-pyftpdlib installed?");
    const int port = std::atoi(portText.c_str());
    run.done("server", nullptr, "pyftpdlib serves " + serverRoot.u8string() + " on 127.0.0.1:" + std::to_string(port));
    FtpUrl url;
    url.host = "127.0.0.1";
    url.port = static_cast<unsigned short>(port);
    url.path = std::string("/") + kScanFile;
    const long long size = fetch(run, url, TlsOptions(), nsFTP::CLogonInfo());
    server.stop();
    reportDownload(run, kAnonymous, size, "; the server is stopped");
}

// A profile on a server the demo did not start.
void downloadFrom(Run& run, const std::string& address, const FtpUrl& url, const TlsOptions& tls,
                  const nsFTP::CLogonInfo& secured)
{
    run.done("server", nullptr, "uses " + address + ", a server the demo did not start");
    const long long size = fetch(run, url, tls, secured);
    reportDownload(run, url.user.empty() ? kAnonymous : url.user, size, "");
}

void readPoints(Run& run)
{
    const PointGroups groups = readPointFile(run.path(kScanFile), false, true);
    if (groups.empty() || groups.front().size() < 2)
        throw Failure("the downloaded scan file holds fewer than two points");
    run.points = groups.front();
    const auto labelled = std::count_if(run.points.begin(), run.points.end(),
                                        [](const tarntools::TarnVec3dDxf& p) { return !p.label.empty(); });
    run.done("points", nullptr,
             "read " + std::to_string(run.points.size()) + " points, " + std::to_string(labelled) +
                 " of them scan stations");
}

void writeDrawing(Run& run)
{
    {
        bool ok = false;
        tarntools::DxfFileWriter writer(wide(run.path(kDrawingFile)), ok);
        if (!ok)
            throw Failure("cannot create " + run.path(kDrawingFile));
        writer.addLayer("Scan points", 3);
        writer.addLayer("Profile", 1);
        writer.addLayer("Stations", 5);
        for (const tarntools::TarnVec3dDxf& p : run.points) {
            tarntools::TarnVec3dDxf point = p;
            point.label.clear();
            writer.addPointToLayer(point, "Scan points");
            if (!p.label.empty())
                writer.addTextLabelToLayer(p, "Stations");
        }
        writer.addPolygonalLineToLayer(run.points, "Profile");
    }
    run.done("dxf", kDrawingFile,
             "wrote the points, one 3D polyline through them and the station labels on three layers");
}

// Palette colours of the diagram (the palette plot knows sixteen).
constexpr int kProfileColour = 0x0000FF;
constexpr int kGridColour = 0xC0C0C0;
constexpr int kStationColour = 0xFF0000;
constexpr int kTextColour = 0x000000;

void drawProfile(Run& run)
{
    const auto [low, high] = std::minmax_element(
        run.points.begin(), run.points.end(),
        [](const tarntools::TarnVec3dDxf& a, const tarntools::TarnVec3dDxf& b) { return a.z < b.z; });
    // Whole metres of height, two of them free above the terrain for the title.
    const double bottom = std::floor(low->z) - 1, top = std::ceil(high->z) + 3;
    const double first = run.points.front().x, last = run.points.back().x;
    APlot plot;
    // A little room right of the last x label.
    plot.Def(first, last + 6, top, bottom);
    plot.LineDef(0, kProfileColour);
    if (!plot.Create(760, 400, 40, 24, false))
        throw Failure("cannot create the profile plot");
    plot.Grid(10, 0, true, kGridColour);
    plot.Grid(0, 1, false, kGridColour);
    // Height labels every two metres, right-aligned at the graph's edge.
    for (double v = bottom + 1; v < top - 1; v += 2) {
        char label[16];
        std::snprintf(label, sizeof label, "%.0f ", v);
        plot.String(first, v + 0.15, label, kTextColour, 2, 2);
    }
    for (const tarntools::TarnVec3dDxf& p : run.points)
        plot.Line(0, p.x, p.z);
    for (const tarntools::TarnVec3dDxf& p : run.points) {
        if (!p.label.empty()) {
            plot.Cross(p.x, p.z, kStationColour, 4);
            plot.String(p.x + 1, p.z + 0.8, p.label.c_str(), kStationColour, 0, 2);
        }
    }
    plot.String((first + last) / 2, top - 0.3, "height [m] over distance along the profile [m]", kTextColour, 1, 3);
    if (!plot.Save(run.path(kPlotFile), 0))
        throw Failure("cannot write " + run.path(kPlotFile));
    run.done("plot", kPlotFile, "drew the height profile with a labelled grid and the stations");
}

void writeReport(Run& run)
{
    TarnUnits& set = getInitializedUnits();
    set.Change(run.unit().c_str());
    const TarnUnitMeter metre;
    const double length = run.points.back().x - run.points.front().x;
    const auto [low, high] = std::minmax_element(
        run.points.begin(), run.points.end(),
        [](const tarntools::TarnVec3dDxf& a, const tarntools::TarnVec3dDxf& b) { return a.z < b.z; });

    tarntools::Html page("Scan profile report");
    page.Start("<style>body{font-family:sans-serif;margin:2em;max-width:60em}"
               "table{border-collapse:collapse}td{padding:.25em .8em;border:1px solid #bbb}"
               "tr:first-child td{font-weight:bold;background:#eef}</style>",
               "", false);
    page.H1("Scan profile report");
    page.Str("Downloaded, drawn and plotted without errors.", 0x007000);
    page += "<p>Run on " + localTime(run.started(), false) + ".</p>\n";
    page += "<p>The scan file <code>";
    page += kScanFile;
    page += "</code> came from " + run.source + "; its points are drawn in <code>";
    page += kDrawingFile;
    page += "</code>.</p>\n";

    page.H2("Profile");
    page.Image(kPlotFile, 760, 420);

    // Both columns come from the library's unit writers, each at its unit's
    // own precision: one rule for every length and height of the page.
    page.H2(("Lengths and heights in metres and in " + run.unit()).c_str());
    page += "<p>Metres with " + std::to_string(metre.precision()) + " decimals, " + run.unit() + " with " +
            std::to_string(set.CurrentPtr()->precision()) + ", as the units write them.</p>\n";
    tarntools::HtmlTab lengths("");
    lengths.Add("", "what", "metres", run.unit().c_str());
    const struct {
        const char* what;
        double metres;
    } samples[] = {
        {"mean point spacing", length / static_cast<double>(run.points.size() - 1)},
        {"profile length", length},
        {"lowest height", low->z},
        {"highest height", high->z},
        {"height range", high->z - low->z},
    };
    for (const auto& sample : samples)
        lengths.Add("", sample.what, metre.fromMeterToString(sample.metres, false).c_str(),
                    set.fromMeterToString(sample.metres, true).c_str());
    page += lengths.Str();

    page.H2("Points");
    tarntools::HtmlTab facts("");
    facts.Add("", "quantity", "value");
    facts.Add("", "points", std::to_string(run.points.size()).c_str());
    page += facts.Str();
    page.HR();
    std::string brand;
    tarnsdll::TarnConvert::UTF16_to_UTF8(tarntools::ManufAppName() + L" \u00b7 " + tarntools::ManufCompany(), brand);
    page.Str("tarntool demo for " + brand, 0x808080);
    page.End(false);

    std::ofstream file(localPath(run.path(kReportFile)), std::ios::binary);
    file << page();
    if (!file)
        throw Failure("cannot write " + run.path(kReportFile));
    run.done("report", kReportFile, "built the HTML page with the plot and the lengths in metres and " + run.unit());
}

void storeUndo(Run& run)
{
    const std::wstring path = wide(run.path(kUndoFile));
    if (!tarntools::undoContainer.storeUndoItems(path))
        throw Failure("cannot store " + run.path(kUndoFile));
    std::cout << "undo: stored the " << run.written().size() << " recorded steps in " << kUndoFile << "\n";
}

struct Options {
    std::string out = kDefaultOut;
    std::string unit = kDefaultUnit;
    std::string server;
    TlsOptions tls;
};

// Where the platform's separator is '/', a backslash is an ordinary letter of
// a file name, but the library's file names read it as a separator: the files
// would land elsewhere than the folder named. Such a folder is refused before
// anything is written.
void checkOutputFolder(const fs::path& out)
{
    if (fs::path::preferred_separator != '\\' && out.string().find('\\') != std::string::npos)
        throw UsageError("the output folder's name holds a backslash, which the library reads as a folder "
                         "separator: " +
                         out.u8string());
}

// The server's address names the profile file: ftp[s]://[user@]host[:port]/path
// (ftps:// noted in tls).
FtpUrl serverAddress(const std::string& address, TlsOptions& tls)
{
    FtpUrl url = parseUrl(takeTlsScheme(address, tls));
    if (url.path.empty() || url.path.back() == '/')
        throw UsageError("--server names the profile file: ftp[s]://[user@]host[:port]/path, not " + address);
    return url;
}

// The report's unit must be one of the shared set's eight.
constexpr unsigned kUnitsOfASet = 8;

void checkUnit(const std::string& unit)
{
    TarnUnits& set = getInitializedUnits();
    std::string names;
    for (unsigned i = 0; i < kUnitsOfASet; ++i) {
        if (unit == set[i].Name())
            return;
        names.append(i == 0 ? "" : ", ").append(set[i].Name());
    }
    throw UsageError("unknown unit '" + unit + "'; valid units: " + names);
}

void runDemo(const Options& options)
{
    checkUnit(options.unit);
    const bool ownServer = options.server.empty();
    TlsOptions tls = options.tls;
    if (ownServer && (tls.explicitTls || !tls.caFile.empty() || tls.insecure))
        throw UsageError("the TLS options go with --server");
    const FtpUrl url = ownServer ? FtpUrl() : serverAddress(options.server, tls);
    // The TLS settings as ftp get takes them; a TLS option without TLS is
    // refused before anything is written.
    nsFTP::CLogonInfo secured;
    if (!ownServer)
        applyTls(tls, secured);
    const fs::path out = fs::absolute(localPath(options.out));
    checkOutputFolder(out);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec)
        throw Failure("cannot create " + out.u8string() + ": " + ec.message());
    // The server's folder is scratch space beside nothing of the user's.
    const fs::path scratch = fs::temp_directory_path() /
                             ("tarntool-demo-" + std::to_string(tarntools::platform::processId()));
    fs::create_directories(scratch / "ftp-root", ec);
    if (ec)
        throw Failure("cannot create " + scratch.u8string() + ": " + ec.message());
    struct Cleanup {
        fs::path folder;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{scratch};

    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(DemoStepItem::kId, createDemoStep);
    tarntools::undoContainer.reset();
    // The exported container outlives main: no callback or step of the demo stays in it.
    struct UndoCleanup {
        ~UndoCleanup()
        {
            tarntools::undoContainer.installCallback(nullptr);
            tarntools::undoContainer.reset();
        }
    } undoCleanup;

    tarntools::Zeitmessung stopwatch;
    Run run(out, options.unit);
    run.startLog();
    if (ownServer) {
        downloadFromOwnServer(run, scratch / "ftp-root");
    } else {
        run.source = "the FTP server at " + options.server;
        downloadFrom(run, options.server, url, tls, secured);
    }
    readPoints(run);
    writeDrawing(run);
    drawProfile(run);
    writeReport(run);
    run.done("log", kLogFile, "every step is a line of the log, after the time it was written");
    // The time taken is no step: the undo file stays the same from run to run.
    run.done("time", nullptr, "the run took " + std::to_string(stopwatch.duration()) + " ms");
    storeUndo(run);

    std::cout << "\noutput folder: " << out.u8string() << "\n";
    std::vector<std::string> files = run.written();
    files.push_back(kUndoFile);
    for (const std::string& name : files)
        std::cout << "  " << name << " (" << fs::file_size(out / name, ec) << " bytes)\n";
}

} // namespace

void addDemoCommand(CLI::App& app)
{
    auto options = std::make_shared<Options>();
    auto* demo = app.add_subcommand("demo", "Download a scan profile from a local FTP server and turn it into "
                                            "a DXF drawing, a plot, an HTML report, a log and an undo file");
    demo->add_option("--server", options->server,
                     "Download the profile from this server instead of one the demo starts: "
                     "ftp[s]://[user@]host[:port]/path of a point file (x y z [label] per line)");
    addTlsOptions(demo, options->tls);
    demo->add_option("--out", options->out, "Output folder (created when missing)")->capture_default_str();
    demo->add_option("--unit", options->unit, "Unit of the report's lengths, a name of `tarntool units`")
        ->capture_default_str();
    demo->callback([options] { runDemo(*options); });
}

} // namespace tarntool
