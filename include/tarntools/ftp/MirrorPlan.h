// What a mirror of one folder tree onto another has to do, entry by entry,
// decided from the two sides' listings alone: which files to transfer, which
// part files to resume, what is unchanged, which folders to make, what to
// delete, and what is refused and why. Pure and deterministic: the same
// listings and options always give the same steps in the same order.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/files/RemoteName.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nsFTP {

enum class MirrorEntryType { File, Folder, Link };

// One entry of a side's recursive listing. Either side may be the server's.
struct MirrorEntry {
    std::string path; // relative to the side's top folder, elements joined by '/'
    MirrorEntryType type = MirrorEntryType::File;
    std::int64_t size = -1;     // bytes; -1 when the listing does not say
    std::int64_t modified = -1; // seconds since 1970 UTC; -1 when unknown
    std::string hashAlgorithm;  // "SHA-256", "SHA-1", "MD5", "CRC32"; empty when none
    std::string hash;           // hex digits, compared without regard to case
    // A link: what it names (File or Folder, with that entry's size and time
    // above) when the lister looked; Link when it did not or could not.
    MirrorEntryType linkTarget = MirrorEntryType::Link;
};

struct MirrorOptions {
    bool deleteExtra = false; // delete what only the target holds
    bool verify = false;      // compare by hash where both sides give one of the same algorithm
    bool followLinks = false; // a link of the source counts as what it names
    // Globs (see CGlob) of the relative path; one without '/' is matched
    // against the last element. A file is taken when it matches an include
    // (or none is given) and no exclude; a folder when no exclude matches it.
    // What is not taken is neither transferred nor deleted.
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    std::int64_t timeTolerance = 0; // seconds two times may differ and count as equal
    // For a target that cannot take the source's time (an upload without
    // MFMT): a target file of the same size no older than the source counts
    // as unchanged.
    bool targetMayBeNewer = false;
    // The rules every name of both sides must meet.
    tarnsdll::NameRules nameRules = tarnsdll::NameRules::Native;
    // A file in transfer is written as its name with this suffix and renamed
    // when complete. Whoever creates a part gives it the source file's time,
    // so that a part of an older version is never resumed.
    std::string partSuffix = ".part";
    // The target's parts carry the time they were last written rather than
    // the source's (a server's part of an upload: no server takes a time
    // before the file is complete). Such a part belongs to the source's
    // version when it is no older than the source: a source changed since
    // would be newer than the part.
    bool partsCarryWriteTime = false;
};

enum class MirrorAction {
    MakeFolder, // the folder is missing on the target
    Transfer,   // the whole file, into a new part file
    Resume,     // the part file found keeps its first `offset` bytes
    Skip,       // nothing to do (unchanged, present, or kept)
    Delete,     // only the target holds it (asked for by deleteExtra)
    SkipLink,   // a link, not followed
    Exclude,    // left out by the include and exclude globs
    Refuse,     // the name or the listing is unsafe; never touched
    Conflict,   // the target holds another type of entry in its place
};

struct MirrorStep {
    MirrorAction action = MirrorAction::Skip;
    std::string path;
    MirrorEntryType type = MirrorEntryType::File; // of the entry the step acts on
    std::int64_t size = -1;                       // the source's size; a deletion's: the target's
    std::int64_t offset = 0;                      // Resume: bytes already in the part file
    std::int64_t modified = -1;                   // the source's time, for the finished file
    const char* reason = "";                      // a fixed English text: why this step
};

struct MirrorTotals {
    std::int64_t files = 0;        // files to transfer or resume
    std::int64_t bytes = 0;        // bytes to move, of the files whose size is known
    std::int64_t unknownSizes = 0; // files to move whose size is unknown
    std::int64_t folders = 0;      // folders to make
    std::int64_t deletions = 0;
    std::int64_t unchanged = 0; // skipped files and folders
    std::int64_t refused = 0;   // refused entries and conflicts
};

class TARNTOOLS_API CMirrorPlan
{
public:
    // The steps that make the target hold what the source holds. The order:
    // every step by its path (a folder before what it holds), then the
    // deletions, what a folder holds before the folder. No step is lost: every
    // entry of the source, and every entry of the target that the source
    // lacks, has one step; a part file found has none of its own, the step
    // of its file (Resume, or Transfer anew) stands for it. A path named
    // twice by one side (on Windows: twice but for letter case) is refused
    // after its first entry.
    CMirrorPlan(const std::vector<MirrorEntry>& source, const std::vector<MirrorEntry>& target,
                const MirrorOptions& options);

    const std::vector<MirrorStep>& Steps() const { return m_steps; }
    const MirrorTotals& Totals() const { return m_totals; }
    // Nothing refused and no conflict: carried out, the plan leaves the target
    // holding every taken entry of the source.
    bool Complete() const { return m_totals.refused == 0; }

    // The dry run's form: a line per step ("transfer  scans/a.ptx  8192 bytes,
    // new"), then a line of totals. Control characters and bytes that are not
    // UTF-8 in a name are shown as \xHH.
    std::string Print() const;

    // The word of the printed form ("mkdir", "transfer", ...).
    static const char* Word(MirrorAction action);

private:
    std::vector<MirrorStep> m_steps;
    MirrorTotals m_totals;
};

} // namespace nsFTP
