// tarntool dxf: a drawing from an ASCII point file of the kind scanners export.
#include "Commands.h"
#include "LocalTarget.h"
#include "Output.h"
#include "PointFile.h"

#include <tarntools/core/TarnConvert.h>
#include <tarntools/dxf/DxfFileWriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarntool {
namespace {

using tarntools::TarnVec3dDxf;

// These eight bytes must match the end of the file exactly, line ends included, since
// drawingComplete compares them byte for byte.
constexpr std::string_view kDrawingEnd = "0\r\nEOF\r\n";

struct Options {
    std::string points;
    std::string out;
    std::string layer = "Points";
    int colour = 1;
    bool polyline = false;
    bool labels = false;
    bool quiet = false;
};

// In polyline mode points stays 0, otherwise polylines and vertices stay 0. A group of five
// positions, two of them labelled, counts as 1 polyline, 5 vertices and 2 labels with --polyline,
// and as 5 points and 2 labels without it.
struct Counts {
    std::size_t points = 0;
    std::size_t polylines = 0;
    std::size_t vertices = 0;
    std::size_t labels = 0;
};

Counts writeDrawing(const Options& options, const PointGroups& groups, const std::string& path)
{
    std::wstring widePath;
    tarnsdll::TarnConvert::CP_to_UTF16(path.c_str(), widePath);
    bool ok = false;
    errno = 0;
    tarntools::DxfFileWriter writer(widePath, ok);
    if (!ok)
        throw Failure("cannot create " + path + ": " + systemErrorText(errno != 0 ? errno : EIO));
    writer.addLayer(options.layer, options.colour);
    const char* layer = options.layer.c_str();
    Counts counts;
    for (const std::vector<TarnVec3dDxf>& group : groups) {
        if (options.polyline) {
            writer.addPolygonalLineToLayer(group, layer);
            ++counts.polylines;
            counts.vertices += group.size();
        }
        for (const TarnVec3dDxf& p : group) {
            const bool labelled = !p.label.empty();
            if (options.polyline && labelled)
                writer.addTextLabelToLayer(p, layer);
            else if (!options.polyline && labelled)
                writer.addPointWithTextLabelToLayer(p, layer);
            else if (!options.polyline)
                writer.addPointToLayer(p, layer);
            counts.points += options.polyline ? 0 : 1;
            counts.labels += labelled ? 1 : 0;
        }
    }
    return counts;
}

// The writer reports no write errors; a drawing that does not end with its
// trailer was cut short.
bool drawingComplete(const std::string& path)
{
    // Opening at the end makes tellg yield the size. Binary mode keeps the CR LF pairs as they are
    // on disk, which the comparison relies on.
    std::ifstream in(localPath(path), std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    // Covers a file that could not be opened and one shorter than the trailer, for which the seek
    // below would go before the start.
    if (!in || size < static_cast<std::streamoff>(kDrawingEnd.size()))
        return false;
    std::string tail(kDrawingEnd.size(), '\0');
    // For a file of 1000 bytes this seeks to 992 and reads the last 8.
    in.seekg(size - static_cast<std::streamoff>(tail.size()));
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    return in && tail == kDrawingEnd;
}

// A device or FIFO gets the drawing as it is written. The tool holds it open
// meanwhile: a FIFO is thereby known to have a reader, so the writer's own
// open does not wait for one.
Counts writeDirectly(const Options& options, const PointGroups& groups, const LocalTarget& target)
{
    std::FILE* held = openDirect(target);
    try {
        const Counts counts = writeDrawing(options, groups, target.name);
        std::fclose(held);
        return counts;
    } catch (...) {
        std::fclose(held);
        throw;
    }
}

// A regular target is written as its part and renamed when complete, so a
// failed run leaves nothing half-written under the target's name.
Counts writeByPart(const Options& options, const PointGroups& groups, const LocalTarget& target)
{
    const std::string partial = target.part();
    // Made here, or found to be the user's own regular file, before the writer
    // opens it: a link or FIFO planted under the part's name is never followed.
    long long length = 0;
    std::fclose(openPart(target, false, length));
    const Counts counts = writeDrawing(options, groups, partial);
    std::error_code error;
    if (!drawingComplete(partial)) {
        std::filesystem::remove(localPath(partial), error);
        throw Failure("writing " + options.out + " failed");
    }
    std::filesystem::rename(localPath(partial), localPath(target.name), error);
    if (error) {
        const std::string reason = systemErrorText(error);
        std::filesystem::remove(localPath(partial), error);
        throw Failure("cannot create " + options.out + ": " + reason);
    }
    return counts;
}

void runDxf(const Options& options)
{
    const PointGroups groups = readPointFile(options.points, options.polyline, options.labels);
    requireCreatable(options.out);
    const LocalTarget target = localTarget(options.out);
    const Counts counts = target.direct ? writeDirectly(options, groups, target) : writeByPart(options, groups, target);
    if (!options.quiet)
        std::cout << "points: " << counts.points << "\n"
                  << "polylines: " << counts.polylines << "\n"
                  << "vertices: " << counts.vertices << "\n"
                  << "labels: " << counts.labels << "\n";
}

} // namespace

void addDxfCommands(CLI::App& app)
{
    auto options = std::make_shared<Options>();
    auto* dxf = app.add_subcommand(
        "dxf", "Write a DXF drawing from an ASCII point file (x y z [label] per line, blanks, commas or "
               "semicolons between fields, # comments)");
    dxf->add_option("POINTS", options->points, "Point file")->required();
    dxf->add_option("OUT", options->out, "Drawing to write")->required();
    dxf->add_option("--layer", options->layer, "Layer name (default Points)");
    dxf->add_option("--colour", options->colour, "AutoCAD colour index of the layer (default 1)")
        ->check(CLI::Range(1, 255));
    dxf->add_flag("--polyline", options->polyline,
                  "Write 3D polylines; a blank line ends one polyline and starts the next");
    dxf->add_flag("--labels", options->labels, "Write the fourth field of a line as a text label");
    dxf->add_flag("-q,--quiet", options->quiet, "Print nothing but errors (no counts)");
    dxf->callback([options] { runDxf(*options); });
}

} // namespace tarntool
