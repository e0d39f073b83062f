// The mirror's planner: both listings sorted by path, each source entry
// decided by the rules below, what only the target holds handled last.
#include <tarntools/ftp/MirrorPlan.h>

#include <tarntools/ftp/Glob.h>

#include "Utf8Character.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>

namespace nsFTP {
namespace {

using tarnsdll::NameFault;
using tarnsdll::RemoteName;

// Why a step was chosen: the fixed texts of the printed plan.
namespace reason {
// A step keeps the bare pointer to its text, which Print later hands to "%s". These literals live
// as long as the program, so the steps stay readable after the planner is gone; a text built at
// run time would not.
constexpr const char* kNew = "new";
constexpr const char* kPartFound = "part file found";
constexpr const char* kPartStale = "part file of another version, started anew";
constexpr const char* kSizeDiffers = "size differs";
constexpr const char* kSizeUnknown = "size unknown";
constexpr const char* kTimeDiffers = "modification time differs";
constexpr const char* kTimeUnknown = "modification time unknown";
constexpr const char* kHashDiffers = "hash differs";
constexpr const char* kSameHash = "same hash";
constexpr const char* kUnchanged = "unchanged";
constexpr const char* kFolderPresent = "folder present";
constexpr const char* kOnlyInTarget = "only in the target, kept";
constexpr const char* kKeptInside = "only in the target, holds entries that are kept";
constexpr const char* kDeleteAsked = "only in the target";
constexpr const char* kNotFollowed = "link not followed";
constexpr const char* kLinkUnknown = "link to an unknown type, not followed";
constexpr const char* kExcluded = "excluded";
constexpr const char* kFolderExcluded = "its folder is excluded";
constexpr const char* kNamedTwice = "named twice in the listing";
constexpr const char* kNamedTwiceCase = "named twice in the listing but for letter case";
constexpr const char* kParentNotFolder = "its folder is not a folder of the source";
constexpr const char* kTargetName = "the target's name is refused";
constexpr const char* kFolderInPlace = "the target holds a folder in its place";
constexpr const char* kFileInPlace = "the target holds a file in its place";
constexpr const char* kLinkInPlace = "the target holds a link in its place";
constexpr const char* kImpliedFolder = "holds entries of the source";
} // namespace reason

// Word searches this table by action. The longest words have eight letters and Print pads the
// column to ten, so a word of ten letters or more would run into the path.
constexpr struct {
    MirrorAction action;
    const char* word;
} kWords[] = {
    {MirrorAction::MakeFolder, "mkdir"}, {MirrorAction::Transfer, "transfer"}, {MirrorAction::Resume, "resume"},
    {MirrorAction::Skip, "skip"},        {MirrorAction::Delete, "delete"},     {MirrorAction::SkipLink, "link"},
    {MirrorAction::Exclude, "exclude"},  {MirrorAction::Refuse, "refuse"},     {MirrorAction::Conflict, "conflict"},
};

// "a/b/c" gives "a/b" and "a" gives the empty string. Each call shortens the path, so the loops
// that climb with it end when nothing is left.
std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastElement(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The cast to unsigned char is required, since tolower is undefined for the negative values a
// plain char may hold. In the C locale only A to Z change, and the bytes of other UTF-8 characters
// stay as they are.
std::string foldedAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Two empty texts do not count as equal, so an algorithm or hash that neither side knows never
// passes for a match. If only b is empty, the comparison itself fails.
bool sameHashText(const std::string& a, const std::string& b)
{
    return !a.empty() && foldedAscii(a) == foldedAscii(b);
}

// The include and exclude globs, each matched against the whole path when it
// holds a '/' and against the last element otherwise.
class Selection
{
public:
    explicit Selection(const MirrorOptions& options)
    {
        for (const std::string& pattern : options.include)
            m_include.emplace_back(pattern);
        for (const std::string& pattern : options.exclude)
            m_exclude.emplace_back(pattern);
    }

    // Folders are tested with this alone. If the include globs applied to them too, an include of
    // "*.txt" would shut out the folder "docs" and with it every text file inside.
    bool Excluded(const std::string& path) const { return anyMatches(m_exclude, path); }
    // An exclude beats an include, and an empty include list takes everything. With include
    // "*.txt" and exclude "tmp*", "a.txt" is taken but "tmp1.txt" is not.
    bool FileTaken(const std::string& path) const
    {
        return !Excluded(path) && (m_include.empty() || anyMatches(m_include, path));
    }

private:
    static bool anyMatches(const std::vector<CGlob>& globs, const std::string& path)
    {
        return std::any_of(globs.begin(), globs.end(), [&path](const CGlob& glob) {
            const bool whole = glob.Pattern().find('/') != std::string::npos;
            return glob.Matches(whole ? path : lastElement(path));
        });
    }

    std::vector<CGlob> m_include;
    std::vector<CGlob> m_exclude;
};

// A side's entries by path, each path's first entry only; the others, and on
// Windows those that differ from an earlier one only in letter case, in `twice`.
struct Side {
    // The pointers lead into the caller's vectors, which must stay alive and unchanged while a
    // Side is in use.
    std::map<std::string, const MirrorEntry*> byPath;
    std::vector<std::pair<const MirrorEntry*, const char*>> twice;
};

Side indexSide(const std::vector<MirrorEntry>& entries, bool foldCase)
{
    std::vector<const MirrorEntry*> sorted;
    for (const MirrorEntry& entry : entries)
        sorted.push_back(&entry);
    // The sort has to be stable: of several entries with one path, the one listed first then comes
    // first and is the one that enters byPath.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MirrorEntry* a, const MirrorEntry* b) { return a->path < b->path; });
    Side side;
    std::set<std::string> folded;
    for (const MirrorEntry* entry : sorted) {
        // The exact test comes before the folded one, because an exact repeat would also fail the
        // folded insert and get the wrong reason. For names that differ in case, the first in byte
        // order wins, not the first listed: of "a.txt" and "A.txt", "A.txt" is kept.
        if (side.byPath.count(entry->path))
            side.twice.emplace_back(entry, reason::kNamedTwice);
        else if (foldCase && !folded.insert(foldedAscii(entry->path)).second)
            side.twice.emplace_back(entry, reason::kNamedTwiceCase);
        else
            side.byPath.emplace(entry->path, entry);
    }
    return side;
}

class Planner
{
public:
    Planner(const std::vector<MirrorEntry>& source, const std::vector<MirrorEntry>& target,
            const MirrorOptions& options)
        : m_options(options),
          m_selection(options),
          m_source(indexSide(source, RemoteName::WindowsRules(options.nameRules))),
          m_target(indexSide(target, RemoteName::WindowsRules(options.nameRules)))
    {}

    std::vector<MirrorStep> Steps()
    {
        // The source must be planned before the target's leftovers: planTargetOnly relies on
        // m_outcome and m_consumedParts, which these calls fill. Going by sorted path also means
        // that a listed folder is decided before the entries below it, since "a" sorts before
        // "a/b".
        for (const auto& [path, entry] : m_source.byPath)
            planSource(*entry);
        for (const auto& [entry, why] : m_source.twice)
            add(MirrorAction::Refuse, *entry, why);
        for (const auto& [entry, why] : m_target.twice)
            add(MirrorAction::Refuse, *entry, why);
        planTargetOnly();
        // Deletions go last and in descending order, so "a/b" is removed before "a". The other
        // steps ascend, so a folder is made before what goes into it. Being stable, the sort
        // leaves steps with the same path in the order they were added, the entry's own step ahead
        // of the refusal of its repeat.
        std::stable_sort(m_steps.begin(), m_steps.end(), [](const MirrorStep& a, const MirrorStep& b) {
            const bool aDeletes = a.action == MirrorAction::Delete, bDeletes = b.action == MirrorAction::Delete;
            if (aDeletes != bDeletes)
                return bDeletes;
            return aDeletes ? a.path > b.path : a.path < b.path;
        });
        // A member is not moved on return by itself, hence the explicit move. It takes the steps
        // out of the planner, so Steps is good for one call.
        return std::move(m_steps);
    }

private:
    // What became of a source path, for the entries below it.
    enum class Outcome { Folder, Blocked, Excluded };

    // The returned reference points into m_steps and holds until the next add, which may move the
    // vector's storage. planFile uses it at once to set the offset.
    MirrorStep& add(MirrorAction action, const MirrorEntry& entry, const char* why)
    {
        MirrorStep step;
        step.action = action;
        step.path = entry.path;
        step.type = entry.type;
        step.size = entry.size;
        step.modified = entry.modified;
        step.reason = why;
        m_steps.push_back(step);
        return m_steps.back();
    }

    // The outcome of the folder above a path; a folder the source listing
    // does not name counts as one (and is made where the target lacks it).
    // The folders above whose outcome is not known yet are decided from the
    // top down, without recursion: a listing's path may be thousands deep.
    Outcome parentOutcome(const std::string& path)
    {
        std::vector<std::string> undecided; // nearest first
        Outcome outcome = Outcome::Folder;
        // The climb stops at the nearest folder already decided. For "a/b/c/f" with only "a"
        // known, undecided becomes "a/b/c", "a/b", and the walk back starts from the outcome of
        // "a".
        for (std::string parent = parentOf(path); !parent.empty(); parent = parentOf(parent)) {
            const auto known = m_outcome.find(parent);
            if (known != m_outcome.end()) {
                outcome = known->second;
                break;
            }
            undecided.push_back(parent);
        }
        for (auto it = undecided.rbegin(); it != undecided.rend(); ++it) {
            // Once one folder is blocked or excluded, those below it inherit that outcome without
            // a step of their own.
            if (outcome == Outcome::Folder) {
                MirrorEntry implied;
                implied.path = *it;
                implied.type = MirrorEntryType::Folder;
                outcome = planFolder(implied, reason::kImpliedFolder);
            }
            // Storing the result spares the next entry of the same folder the climb and a second
            // step for it. It also tells planTargetOnly that a folder the source never lists is
            // still in use.
            m_outcome[*it] = outcome;
        }
        return outcome;
    }

    void planSource(const MirrorEntry& entry)
    {
        const NameFault fault = RemoteName::CheckPath(entry.path, m_options.nameRules);
        // A refused name does not reach parentOutcome, so no folders are planned just to hold it.
        const Outcome parent = fault == NameFault::None ? parentOutcome(entry.path) : Outcome::Blocked;
        // The copy lets a followed link go on as the file or folder it leads to, while its path,
        // size and times stay those of the listing. If the target type is itself Link, decide ends
        // it as a link of unknown type.
        MirrorEntry taken = entry;
        if (entry.type == MirrorEntryType::Link && m_options.followLinks)
            taken.type = entry.linkTarget;
        m_outcome[entry.path] = decide(fault, parent, taken);
    }

    // The step of one source entry, and what it means for the entries below.
    Outcome decide(NameFault fault, Outcome parent, const MirrorEntry& entry)
    {
        if (fault != NameFault::None) {
            add(MirrorAction::Refuse, entry, RemoteName::Describe(fault));
            return Outcome::Blocked;
        }
        // The parent's outcome is passed on unchanged, so a whole tree below an excluded folder is
        // reported as excluded and one below a blocked path as refused.
        if (parent != Outcome::Folder) {
            if (parent == Outcome::Excluded)
                add(MirrorAction::Exclude, entry, reason::kFolderExcluded);
            else
                add(MirrorAction::Refuse, entry, reason::kParentNotFolder);
            return parent;
        }
        // Links are settled before the globs are asked, so a link that matches an exclude glob is
        // still reported as a link.
        if (entry.type == MirrorEntryType::Link) {
            add(MirrorAction::SkipLink, entry, m_options.followLinks ? reason::kLinkUnknown : reason::kNotFollowed);
            return Outcome::Blocked;
        }
        const bool folder = entry.type == MirrorEntryType::Folder;
        if (folder ? m_selection.Excluded(entry.path) : !m_selection.FileTaken(entry.path)) {
            add(MirrorAction::Exclude, entry, reason::kExcluded);
            return Outcome::Excluded;
        }
        if (folder)
            return planFolder(entry);
        planFile(entry);
        // A file counts as blocked for anything below it: if the listing names both "a" as a file
        // and "a/b", then "a/b" is refused.
        return Outcome::Blocked;
    }

    Outcome planFolder(const MirrorEntry& entry, const char* whyMissing = reason::kNew)
    {
        const MirrorEntry* present = targetAt(entry.path);
        if (!present) {
            add(MirrorAction::MakeFolder, entry, whyMissing);
            return Outcome::Folder;
        }
        if (present->type == MirrorEntryType::Folder) {
            add(MirrorAction::Skip, entry, reason::kFolderPresent);
            return Outcome::Folder;
        }
        // Whatever stands in the folder's place is left alone, and the blocked outcome keeps
        // everything below from being planned into it.
        add(MirrorAction::Conflict, entry,
            present->type == MirrorEntryType::Link ? reason::kLinkInPlace : reason::kFileInPlace);
        return Outcome::Blocked;
    }

    void planFile(const MirrorEntry& entry)
    {
        const MirrorEntry* present = targetAt(entry.path);
        if (present && present->type != MirrorEntryType::File) {
            add(MirrorAction::Conflict, entry,
                present->type == MirrorEntryType::Link ? reason::kLinkInPlace : reason::kFolderInPlace);
            return;
        }
        const Verdict verdict = present ? compare(entry, *present) : Verdict{false, reason::kNew};
        if (verdict.same) {
            add(MirrorAction::Skip, entry, verdict.reason);
            return;
        }
        const char* why = verdict.reason;
        const std::string partPath = entry.path + m_options.partSuffix;
        // If the source itself has an entry at the part's path, that is a file of its own and not
        // a leftover, so it must not be used for resuming. An empty suffix gives the file's own
        // path, which the source holds, and so no part either.
        const MirrorEntry* part = m_source.byPath.count(partPath) ? nullptr : targetAt(partPath);
        if (part && part->type == MirrorEntryType::File) {
            // Stale parts are noted as well as usable ones, so that planTargetOnly does not plan a
            // deletion for a part this transfer deals with. A part beside an unchanged file never
            // gets here and is treated like any other entry of the target.
            m_consumedParts.insert(partPath);
            if (resumable(entry, *part)) {
                add(MirrorAction::Resume, entry, reason::kPartFound).offset = part->size;
                return;
            }
            why = reason::kPartStale;
        }
        add(MirrorAction::Transfer, entry, why);
    }

    struct Verdict {
        bool same;
        const char* reason;
    };

    // Whether a file both sides hold is the same, and why it is or is not.
    // Anything unknown counts as a difference: a needless transfer costs
    // time, a wrong skip leaves a wrong file.
    Verdict compare(const MirrorEntry& source, const MirrorEntry& target) const
    {
        // Negative sizes and times mean unknown. Two known sizes that differ settle the matter
        // before any hash is looked at.
        if (source.size >= 0 && target.size >= 0 && source.size != target.size)
            return {false, reason::kSizeDiffers};
        // With verify set and a common algorithm, the hash alone decides: an equal one skips the
        // file even if the times differ or a size is unknown. If a hash is missing, sameHashText
        // fails and the file is transferred.
        if (m_options.verify && sameHashText(source.hashAlgorithm, target.hashAlgorithm)) {
            const bool same = sameHashText(source.hash, target.hash);
            return {same, same ? reason::kSameHash : reason::kHashDiffers};
        }
        if (source.size < 0 || target.size < 0)
            return {false, reason::kSizeUnknown};
        if (source.modified < 0 || target.modified < 0)
            return {false, reason::kTimeUnknown};
        const std::int64_t tolerance = m_options.timeTolerance;
        // With a source time of 100 and a tolerance of 2, target times from 98 to 102 count as
        // unchanged. With targetMayBeNewer the upper bound falls away, and 500 passes too.
        const bool same = target.modified >= source.modified - tolerance &&
                          (m_options.targetMayBeNewer || target.modified <= source.modified + tolerance);
        return {same, same ? reason::kUnchanged : reason::kTimeDiffers};
    }

    // A part belongs to this version of the file when it carries the file's
    // time (or, written at its own time, is no older than the file) and is
    // no longer than the file.
    bool resumable(const MirrorEntry& source, const MirrorEntry& part) const
    {
        // For a source of 1000 bytes at time 100 and a tolerance of 2, a part of 400 bytes at time
        // 99 is resumed. One at time 150 passes only with partsCarryWriteTime. A part as long as
        // the file is accepted too, with nothing left to send.
        return source.size >= 0 && part.size >= 0 && part.size <= source.size && source.modified >= 0 &&
               part.modified >= source.modified - m_options.timeTolerance &&
               (m_options.partsCarryWriteTime || part.modified <= source.modified + m_options.timeTolerance);
    }

    const MirrorEntry* targetAt(const std::string& path) const
    {
        const auto found = m_target.byPath.find(path);
        return found == m_target.byPath.end() ? nullptr : found->second;
    }

    // What only the target holds, deepest first, so that a folder is deleted
    // only when everything in it is; an excluded entry, or one the globs do
    // not take, is kept, and so is every folder above it.
    void planTargetOnly()
    {
        std::set<std::string> keptFolders;
        // In reverse order "a/b" comes before "a", so keptFolders already knows about the entries
        // below a folder when the folder's own turn comes.
        for (auto it = m_target.byPath.rbegin(); it != m_target.byPath.rend(); ++it) {
            const MirrorEntry& entry = *it->second;
            // The source's map lacks the folders that were only implied by its paths; those are
            // found in m_outcome. Without that test they could be planned for deletion although
            // files go into them.
            if (m_source.byPath.count(entry.path) || m_consumedParts.count(entry.path) || m_outcome.count(entry.path))
                continue;
            const NameFault fault = RemoteName::CheckPath(entry.path, m_options.nameRules);
            bool kept = true;
            if (fault != NameFault::None)
                add(MirrorAction::Refuse, entry, reason::kTargetName);
            else if (selectedAway(entry))
                add(MirrorAction::Exclude, entry, reason::kExcluded);
            else if (!m_options.deleteExtra)
                add(MirrorAction::Skip, entry, reason::kOnlyInTarget);
            else if (keptFolders.count(entry.path))
                add(MirrorAction::Skip, entry, reason::kKeptInside);
            else
                add(MirrorAction::Delete, entry, reason::kDeleteAsked), kept = false;
            // Keeping "a/b/c" marks both "a/b" and "a", so neither is deleted from under it.
            // Refused and excluded entries count as kept too.
            if (kept)
                for (std::string parent = parentOf(entry.path); !parent.empty(); parent = parentOf(parent))
                    keptFolders.insert(parent);
        }
    }

    bool selectedAway(const MirrorEntry& entry) const
    {
        // Each folder above is tested as well, because a pattern without a slash sees just the
        // last element: "tmp" matches the folder "tmp" but not "tmp/x", which must be kept along
        // with it.
        for (std::string path = entry.path; !path.empty(); path = parentOf(path))
            if (m_selection.Excluded(path))
                return true;
        // The include globs are not asked about folders, otherwise an include of "*.txt" would
        // keep every extra folder from being deleted.
        return entry.type != MirrorEntryType::Folder && !m_selection.FileTaken(entry.path);
    }

    // Held by reference, so the options must outlive the planner.
    const MirrorOptions& m_options;
    Selection m_selection;
    Side m_source;
    Side m_target;
    std::map<std::string, Outcome> m_outcome;
    std::set<std::string> m_consumedParts;
    std::vector<MirrorStep> m_steps;
};

// A name for the printed plan: control characters and bytes outside valid
// UTF-8 as \xHH, everything else as it is.
std::string printable(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        const char32_t c = nextUtf8Character(name, i);
        // A line feed in a name comes out as "\x0A", so a name cannot break the plan's one line
        // per step.
        if (c >= 0x20 && c != 0x7F && c < kNotUtf8) {
            out.append(name, start, i - start);
            continue;
        }
        // Four characters and the closing zero. The inner cast below keeps a byte such as 0xFF
        // from being widened to a negative number, which would print as more than two digits.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(name[start])));
        out += escape;
    }
    return out;
}

} // namespace

CMirrorPlan::CMirrorPlan(const std::vector<MirrorEntry>& source, const std::vector<MirrorEntry>& target,
                         const MirrorOptions& options)
    : m_steps(Planner(source, target, options).Steps())
{
    for (const MirrorStep& step : m_steps) {
        switch (step.action) {
        case MirrorAction::Transfer:
        case MirrorAction::Resume:
            ++m_totals.files;
            // A resumed file counts with what is left: size 1000 and offset 400 add 600. resumable
            // accepts no part longer than the file, so this cannot go negative there.
            if (step.size >= 0)
                m_totals.bytes += step.size - step.offset;
            else
                ++m_totals.unknownSizes;
            break;
        case MirrorAction::MakeFolder: ++m_totals.folders; break;
        case MirrorAction::Delete: ++m_totals.deletions; break;
        // This total covers every skip, including folders already present and entries kept only in
        // the target.
        case MirrorAction::Skip: ++m_totals.unchanged; break;
        case MirrorAction::Refuse:
        case MirrorAction::Conflict: ++m_totals.refused; break;
        // Links and excluded entries show up as steps but enter no total.
        case MirrorAction::SkipLink:
        case MirrorAction::Exclude: break;
        }
    }
}

const char* CMirrorPlan::Word(MirrorAction action)
{
    for (const auto& entry : kWords)
        if (entry.action == action)
            return entry.word;
    return "?";
}

std::string CMirrorPlan::Print() const
{
    std::string out;
    // The buffer is for the fixed texts and numbers. The path is added to out directly, since it
    // may be longer than this and would be cut.
    char line[160];
    for (const MirrorStep& step : m_steps) {
        std::snprintf(line, sizeof line, "%-10s", Word(step.action));
        out += line;
        out += printable(step.path);
        if (step.type == MirrorEntryType::Folder)
            out += '/';
        // A resumed step has a known size, as resumable demands one. A transfer of unknown size
        // falls through to the last form and prints just its reason.
        if (step.action == MirrorAction::Resume)
            std::snprintf(line, sizeof line, "  from %" PRId64 " of %" PRId64 " bytes, %s", step.offset, step.size,
                          step.reason);
        else if (step.action == MirrorAction::Transfer && step.size >= 0)
            std::snprintf(line, sizeof line, "  %" PRId64 " bytes, %s", step.size, step.reason);
        else
            std::snprintf(line, sizeof line, "  %s", step.reason);
        out += line;
        out += '\n';
    }
    std::snprintf(line, sizeof line,
                  "%" PRId64 " files to transfer (%" PRId64 " bytes%s), %" PRId64 " folders to make, %" PRId64
                  " to delete, %" PRId64 " unchanged, %" PRId64 " refused\n",
                  m_totals.files, m_totals.bytes, m_totals.unknownSizes ? " and some of unknown size" : "",
                  m_totals.folders, m_totals.deletions, m_totals.unchanged, m_totals.refused);
    out += line;
    return out;
}

} // namespace nsFTP
