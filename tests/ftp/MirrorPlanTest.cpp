/*
 * Builds source and target listings in memory, plans a mirror run with CMirrorPlan and compares
 * the steps it decides on; no server or disk takes part. Small builders make the entries, the
 * plan's constructor does the deciding from both listings and the options, and the tests read the
 * result as steps, totals or printed text. Many expectations compare a whole plan as one string,
 * so the order of steps is tested along with actions and reasons. A change to a reason's wording
 * or to the sort order therefore shows up in several tests at once.
 */
#include <tarntools/ftp/MirrorPlan.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using nsFTP::CMirrorPlan;
using nsFTP::MirrorAction;
using nsFTP::MirrorEntry;
using nsFTP::MirrorEntryType;
using nsFTP::MirrorOptions;
using nsFTP::MirrorStep;

namespace {

// The time that file() and link() give unless told otherwise, so two entries built with the
// defaults agree in time and a case shifts only the side it is about, as kTime + 59 does.
constexpr std::int64_t kTime = 1767225600; // 2026-01-01 00:00 UTC

// The type stays as MirrorEntry sets it, which the plans below treat as a file. A size or time of
// -1 stands for unknown and makes the plan transfer the file rather than trust a comparison.
MirrorEntry file(const std::string& path, std::int64_t size, std::int64_t modified = kTime)
{
    MirrorEntry entry;
    entry.path = path;
    entry.size = size;
    entry.modified = modified;
    return entry;
}

// Size and time keep their defaults: a folder is matched by its path and type, so the plans never
// need them.
MirrorEntry folder(const std::string& path)
{
    MirrorEntry entry;
    entry.path = path;
    entry.type = MirrorEntryType::Folder;
    return entry;
}

// With the default target of type Link the entry is a link whose destination is not known, and
// such a link is not followed even when following is switched on. A link to a file needs its
// target's size here, since the followed step reports it.
MirrorEntry link(const std::string& path, MirrorEntryType target = MirrorEntryType::Link, std::int64_t size = -1)
{
    MirrorEntry entry;
    entry.path = path;
    entry.type = MirrorEntryType::Link;
    entry.linkTarget = target;
    entry.size = size;
    entry.modified = kTime;
    return entry;
}

// Takes the entry by value and returns the changed copy, so it can wrap a call of file() inside
// the case table.
MirrorEntry hashed(MirrorEntry entry, const std::string& algorithm, const std::string& hash)
{
    entry.hashAlgorithm = algorithm;
    entry.hash = hash;
    return entry;
}

// A scan project: nested folders, blanks and non-ASCII names, an empty file
// and an empty folder, a file above 4 GiB.
std::vector<MirrorEntry> scanProject()
{
    // Five files and four folders, nine entries in all. The LL matters: 5 << 30 is 5368709120 and
    // would overflow a 32-bit int. The sizes add up to the 5369766400 bytes expected in the first
    // run's totals, so changing one here changes that line too.
    return {
        file("project.tsp", 512),
        folder("scans"),
        folder("scans/pos 1"),
        file("scans/pos 1/Punkt\xC3\xA4.ptx", 8192),
        file("scans/pos 1/empty.ptx", 0),
        file("scans/big.ptx", 5LL << 30),
        folder("scans/leer"),
        folder("images"),
        file("images/1.jpg", 1 << 20),
    };
}

// action reason path, one per line: compact enough to compare whole plans.
std::string summary(const CMirrorPlan& plan)
{
    // Sizes and offsets are left out here; tests that care about them look at Print(), Totals() or
    // the single step. The first operand is made a std::string so that the + signs join text
    // instead of adding to a pointer.
    std::string out;
    for (const MirrorStep& step : plan.Steps())
        out += std::string(CMirrorPlan::Word(step.action)) + " " + step.path + " (" + step.reason + ")\n";
    return out;
}

// Returns the first match in plan order, which matters where a path has two steps, as "ok" does
// among the hostile names. The result points at a step and is no copy, so callers pass a named
// plan and not a temporary one. It is null when the path has no step.
const MirrorStep* stepFor(const CMirrorPlan& plan, const std::string& path)
{
    for (const MirrorStep& step : plan.Steps())
        if (step.path == path)
            return &step;
    return nullptr;
}

} // namespace

// Into an empty target every folder is made before what it holds and every
// file is transferred; the second run over the finished tree does nothing.
TEST(MirrorPlanTest, FirstRunTransfersAllAndSecondRunNothing)
{
    const std::vector<MirrorEntry> source = scanProject();
    const CMirrorPlan first(source, {}, MirrorOptions());
    // Steps are sorted by the bytes of the path, so "Punkt" comes before "empty" (capitals sort
    // first) and a folder comes before its contents. The empty file is transferred like any other.
    // Folders are printed with a closing slash and add nothing to the byte count.
    EXPECT_EQ(first.Print(), "mkdir     images/  new\n"
                             "transfer  images/1.jpg  1048576 bytes, new\n"
                             "transfer  project.tsp  512 bytes, new\n"
                             "mkdir     scans/  new\n"
                             "transfer  scans/big.ptx  5368709120 bytes, new\n"
                             "mkdir     scans/leer/  new\n"
                             "mkdir     scans/pos 1/  new\n"
                             "transfer  scans/pos 1/Punkt\xC3\xA4.ptx  8192 bytes, new\n"
                             "transfer  scans/pos 1/empty.ptx  0 bytes, new\n"
                             "5 files to transfer (5369766400 bytes), 4 folders to make, 0 to delete, 0 unchanged, "
                             "0 refused\n");
    EXPECT_TRUE(first.Complete());

    // The source listing doubles as the target, which is what a finished first run would leave.
    // Folders count as unchanged too, hence 9: five files and four folders.
    const CMirrorPlan second(source, source, MirrorOptions());
    EXPECT_EQ(second.Totals().files, 0);
    EXPECT_EQ(second.Totals().folders, 0);
    EXPECT_EQ(second.Totals().unchanged, 9);
    for (const MirrorStep& step : second.Steps())
        EXPECT_EQ(step.action, MirrorAction::Skip) << step.path;
}

// One file of the source against what the target holds at its path and
// beside it (a part file), under the options of the case.
TEST(MirrorPlanTest, OneFileDecided)
{
    // The offset is the byte at which a resumed transfer goes on, which is the length of the part
    // file; for every other action the table expects 0. The text in "what" only labels a failure.
    struct Case {
        const char* what;
        MirrorEntry source;
        std::vector<MirrorEntry> target;
        MirrorOptions options;
        MirrorAction action;
        const char* reason;
        std::int64_t offset;
    };
    // Hashes count only under this option. Then an equal hash outweighs a differing time, and a
    // differing hash outweighs equal size and time. Algorithm names and hash digits compare
    // without regard to case. Hashes of two different algorithms say nothing, so size and time
    // decide again.
    MirrorOptions verify;
    verify.verify = true;
    // An upload's parts on the server carry the time they were written.
    MirrorOptions writeTimes;
    // With this set, a part fits when it was written after the source's time: kTime + 3600
    // resumes, while kTime - 10 or an unknown time starts anew. Without it, a part 10 seconds
    // older than the source already counts as another version.
    writeTimes.partsCarryWriteTime = true;
    // Seconds allowed in either direction: a target 59 seconds newer is unchanged, one 61 seconds
    // older is transferred.
    MirrorOptions lenient;
    lenient.timeTolerance = 60;
    // Only a newer target is let pass, here by an hour. One that is a single second older is still
    // transferred, since it may hold an earlier state of the file.
    MirrorOptions noTimes;
    noTimes.targetMayBeNewer = true;
    // A part is looked for under the file's name plus ".part" and may not be longer than the
    // source: of 100 bytes, a part of 40 resumes at 40, a full one of 100 resumes at 100, and one
    // of 140 is started anew. A usable part wins over an outdated finished file beside it. A
    // folder or link at the file's own path is a conflict and is not replaced.
    const Case cases[] = {
        {"missing", file("a", 10), {}, {}, MirrorAction::Transfer, "new", 0},
        {"same size and time", file("a", 10), {file("a", 10)}, {}, MirrorAction::Skip, "unchanged", 0},
        {"size differs", file("a", 10), {file("a", 9)}, {}, MirrorAction::Transfer, "size differs", 0},
        {"time differs",
         file("a", 10),
         {file("a", 10, kTime + 1)},
         {},
         MirrorAction::Transfer,
         "modification time differs",
         0},
        {"target older",
         file("a", 10),
         {file("a", 10, kTime - 1)},
         {},
         MirrorAction::Transfer,
         "modification time differs",
         0},
        {"within the tolerance",
         file("a", 10),
         {file("a", 10, kTime + 59)},
         lenient,
         MirrorAction::Skip,
         "unchanged",
         0},
        {"past the tolerance",
         file("a", 10),
         {file("a", 10, kTime - 61)},
         lenient,
         MirrorAction::Transfer,
         "modification time differs",
         0},
        {"newer target allowed",
         file("a", 10),
         {file("a", 10, kTime + 3600)},
         noTimes,
         MirrorAction::Skip,
         "unchanged",
         0},
        {"older target never",
         file("a", 10),
         {file("a", 10, kTime - 1)},
         noTimes,
         MirrorAction::Transfer,
         "modification time differs",
         0},
        {"source size unknown", file("a", -1), {file("a", 10)}, {}, MirrorAction::Transfer, "size unknown", 0},
        {"time unknown",
         file("a", 10, -1),
         {file("a", 10)},
         {},
         MirrorAction::Transfer,
         "modification time unknown",
         0},
        {"same hash, other time",
         hashed(file("a", 10), "SHA-256", "ab12"),
         {hashed(file("a", 10, kTime + 5), "sha-256", "AB12")},
         verify,
         MirrorAction::Skip,
         "same hash",
         0},
        {"hash differs, same time",
         hashed(file("a", 10), "SHA-256", "ab12"),
         {hashed(file("a", 10), "SHA-256", "ab13")},
         verify,
         MirrorAction::Transfer,
         "hash differs",
         0},
        {"hash not asked for",
         hashed(file("a", 10), "SHA-256", "ab12"),
         {hashed(file("a", 10), "SHA-256", "ff")},
         {},
         MirrorAction::Skip,
         "unchanged",
         0},
        {"hashes of two algorithms",
         hashed(file("a", 10), "SHA-256", "ab12"),
         {hashed(file("a", 10), "MD5", "ab12")},
         verify,
         MirrorAction::Skip,
         "unchanged",
         0},
        {"part of this version", file("a", 100), {file("a.part", 40)}, {}, MirrorAction::Resume, "part file found", 40},
        {"part complete", file("a", 100), {file("a.part", 100)}, {}, MirrorAction::Resume, "part file found", 100},
        {"part of another time",
         file("a", 100),
         {file("a.part", 40, kTime - 10)},
         {},
         MirrorAction::Transfer,
         "part file of another version, started anew",
         0},
        {"part written after the file",
         file("a", 100),
         {file("a.part", 40, kTime + 3600)},
         writeTimes,
         MirrorAction::Resume,
         "part file found",
         40},
        {"part written before the file changed",
         file("a", 100),
         {file("a.part", 40, kTime - 10)},
         writeTimes,
         MirrorAction::Transfer,
         "part file of another version, started anew",
         0},
        {"part written at an unknown time",
         file("a", 100),
         {file("a.part", 40, -1)},
         writeTimes,
         MirrorAction::Transfer,
         "part file of another version, started anew",
         0},
        {"part longer than the file",
         file("a", 100),
         {file("a.part", 140)},
         {},
         MirrorAction::Transfer,
         "part file of another version, started anew",
         0},
        {"part beside a changed file",
         file("a", 100),
         {file("a", 90), file("a.part", 40)},
         {},
         MirrorAction::Resume,
         "part file found",
         40},
        {"a folder in its place",
         file("a", 10),
         {folder("a")},
         {},
         MirrorAction::Conflict,
         "the target holds a folder in its place",
         0},
        {"a link in its place",
         file("a", 10),
         {link("a")},
         {},
         MirrorAction::Conflict,
         "the target holds a link in its place",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The source holds just this one file, but the target may hold others such as "a.part", so
        // the step is found by its path and not by its position.
        const CMirrorPlan plan({c.source}, c.target, c.options);
        const MirrorStep* step = stepFor(plan, "a");
        // An assertion that ends the test, because the lines below dereference the step.
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->action, c.action);
        // Compares the text; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(step->reason, c.reason);
        EXPECT_EQ(step->offset, c.offset);
        // The step carries the source's size and time whatever the target holds. For a resumed
        // file that is the full 100 bytes and not the 60 still to come, and an unknown -1 is
        // passed on as it is.
        EXPECT_EQ(step->size, c.source.size);
        EXPECT_EQ(step->modified, c.source.modified);
    }
}

// A listing that names entries outside the target: each is refused, none
// gets a step that would write, make or delete anything.
TEST(MirrorPlanTest, HostileNamesAreRefused)
{
    // Besides names that climb out or start at the root, the list holds a path named twice, a file
    // that is also used as a folder ("data"), and harmless neighbours that must still get their
    // steps.
    const std::vector<MirrorEntry> source = {
        file("../x", 1), file("/abs", 1),    file("a/../../b", 1), file("sub\\..\\..\\c", 1),
        file("ok", 1),   file("ok", 2),      file("data", 1),      file("data/inner", 1),
        folder("dir"),   file("dir/./x", 1), file("", 1),
    };
    // Names of the target are checked as well. With deletion switched on, these two would
    // otherwise be extras to delete, and the deletion would reach outside the tree.
    const std::vector<MirrorEntry> target = {file("../y", 1), file("/etc/passwd", 1)};
    MirrorOptions options;
    options.deleteExtra = true;
    // Set explicitly so the expected text does not depend on the default rules. Even under these
    // rules a backslash is refused as a separator.
    options.nameRules = tarnsdll::NameRules::Posix;
    const CMirrorPlan plan(source, target, options);
    // One step for each of the 13 entries, eleven of the source and two of the target. Ten are
    // refused: eight from the source and the two from the target. An entry below "data" is refused
    // because "data" is a file, while "data" itself is transferred.
    EXPECT_EQ(summary(plan), "refuse  (the name is empty)\n"
                             "refuse ../x (the name is \"..\")\n"
                             "refuse ../y (the target's name is refused)\n"
                             "refuse /abs (the name is absolute)\n"
                             "refuse /etc/passwd (the target's name is refused)\n"
                             "refuse a/../../b (the name is \"..\")\n"
                             "transfer data (new)\n"
                             "refuse data/inner (its folder is not a folder of the source)\n"
                             "mkdir dir (new)\n"
                             "refuse dir/./x (the name is \".\")\n"
                             "transfer ok (new)\n"
                             "refuse ok (named twice in the listing)\n"
                             "refuse sub\\..\\..\\c (the name holds a separator)\n");
    // The first "ok" of the listing, of 1 byte, is the one kept; the second, of 2 bytes, is
    // refused, so the two never write to the same path.
    EXPECT_EQ(stepFor(plan, "ok")->size, 1);
    EXPECT_FALSE(plan.Complete());
    EXPECT_EQ(plan.Totals().refused, 10);

    // Under the Windows rules two names that differ only in letter case would land on one file, so
    // the second is refused. Device names are refused even with an extension, and so are names
    // ending with a dot.
    MirrorOptions windows = options;
    windows.nameRules = tarnsdll::NameRules::Windows;
    const CMirrorPlan onWindows({file("CON.txt", 1), file("Scan.ptx", 1), file("scan.PTX", 2), file("x.", 1)}, {},
                                windows);
    EXPECT_EQ(summary(onWindows), "refuse CON.txt (the name is a Windows device name)\n"
                                  "transfer Scan.ptx (new)\n"
                                  "refuse scan.PTX (named twice in the listing but for letter case)\n"
                                  "refuse x. (the name ends with a dot or a blank)\n");
}

// What only the target holds is kept unless deletion is asked for; then it
// goes deepest first, except what the globs leave out, and the folders above it.
TEST(MirrorPlanTest, ExtraEntriesDeletedOnlyWhenAsked)
{
    const std::vector<MirrorEntry> source = {file("keep.ptx", 1)};
    const std::vector<MirrorEntry> target = {
        file("keep.ptx", 1),       folder("old"),   file("old/a.ptx", 5),   folder("old/deep"),
        file("old/deep/b.ptx", 7), folder("notes"), file("notes/x.ptx", 1), file("notes/mine.txt", 3),
        file("stale.ptx.part", 9),
    };
    // The glob has no slash, yet it applies to "notes/mine.txt": such a pattern is tried in
    // subfolders too, though a star does not cross a slash.
    MirrorOptions options;
    options.exclude = {"*.txt"};
    // Without deletion an extra entry still gets a step, a skip, so the plan shows that it was
    // seen and kept.
    const CMirrorPlan kept(source, target, options);
    EXPECT_EQ(kept.Totals().deletions, 0);
    EXPECT_EQ(stepFor(kept, "old/a.ptx")->action, MirrorAction::Skip);

    options.deleteExtra = true;
    const CMirrorPlan deleting(source, target, options);
    // Deletions come after all other steps and in falling path order. That puts "old/deep/b.ptx"
    // before "old/deep" and both before "old", so a folder is empty when its turn comes. "notes"
    // must stay because the excluded "notes/mine.txt" stays in it, while its other file goes.
    EXPECT_EQ(summary(deleting), "skip keep.ptx (unchanged)\n"
                                 "skip notes (only in the target, holds entries that are kept)\n"
                                 "exclude notes/mine.txt (excluded)\n"
                                 "delete stale.ptx.part (only in the target)\n"
                                 "delete old/deep/b.ptx (only in the target)\n"
                                 "delete old/deep (only in the target)\n"
                                 "delete old/a.ptx (only in the target)\n"
                                 "delete old (only in the target)\n"
                                 "delete notes/x.ptx (only in the target)\n");
    // Four files and the two folders "old/deep" and "old".
    EXPECT_EQ(deleting.Totals().deletions, 6);
    // A deletion has no source entry, so its size is that of the target's file.
    EXPECT_EQ(stepFor(deleting, "old/deep/b.ptx")->size, 7);
}

// A file needs a matching include and no matching exclude. Folders need no include: "raw" matches
// none and is made all the same, even though both of its files end up excluded.
TEST(MirrorPlanTest, IncludeAndExcludeGlobs)
{
    const std::vector<MirrorEntry> source = {
        folder("raw"),          file("raw/1.ptx", 1), file("raw/1.tmp", 1), folder("cache"),
        file("cache/2.ptx", 1), file("3.ptx", 1),     file("notes.txt", 1),
    };
    MirrorOptions options;
    options.include = {"*.ptx"};
    // The first pattern shuts out a folder and with it "cache/2.ptx", which the include would
    // accept. The second holds a slash and is matched against the path: it catches "raw/1.ptx",
    // which shows that an exclude beats an include. "raw/1.tmp" fails for want of an include.
    options.exclude = {"cache", "raw/1.*x"};
    const CMirrorPlan plan(source, {}, options);
    EXPECT_EQ(summary(plan), "transfer 3.ptx (new)\n"
                             "exclude cache (excluded)\n"
                             "exclude cache/2.ptx (its folder is excluded)\n"
                             "exclude notes.txt (excluded)\n"
                             "mkdir raw (new)\n"
                             "exclude raw/1.ptx (excluded)\n"
                             "exclude raw/1.tmp (excluded)\n");
    // Leaving entries out by glob is what the options ask for, so the plan counts as complete,
    // unlike one with refused entries.
    EXPECT_TRUE(plan.Complete());
}

TEST(MirrorPlanTest, LinksFollowedOnlyWhenAsked)
{
    // Covers a link to a file, one to a folder, one whose destination is unknown, and an entry
    // listed below the linked folder.
    const std::vector<MirrorEntry> source = {
        link("latest", MirrorEntryType::File, 100),
        link("archive", MirrorEntryType::Folder),
        link("dangling"),
        file("archive/x", 3),
    };
    const CMirrorPlan plain(source, {}, MirrorOptions());
    // A link that is not followed is no folder, so what the listing names below it has no place to
    // go and is refused.
    EXPECT_EQ(summary(plain), "link archive (link not followed)\n"
                              "refuse archive/x (its folder is not a folder of the source)\n"
                              "link dangling (link not followed)\n"
                              "link latest (link not followed)\n");

    MirrorOptions follow;
    follow.followLinks = true;
    const CMirrorPlan followed(source, {}, follow);
    // A followed link is planned as the thing it points to: "archive" becomes a real folder that
    // can take "archive/x", and "latest" a transfer of 100 bytes.
    EXPECT_EQ(summary(followed), "mkdir archive (new)\n"
                                 "transfer archive/x (new)\n"
                                 "link dangling (link to an unknown type, not followed)\n"
                                 "transfer latest (new)\n");
    EXPECT_EQ(stepFor(followed, "latest")->size, 100);
}

// Folders the listing does not name are made before what they hold; a
// listing in any order gives the same plan.
TEST(MirrorPlanTest, OrderOfTheListingDoesNotMatter)
{
    std::vector<MirrorEntry> source = scanProject();
    // Neither "unlisted" nor "unlisted/deep" has an entry of its own, so the plan must derive both
    // from this path. The target adds a part file and an extra entry, so those decisions go
    // through the reordering as well.
    source.push_back(file("unlisted/deep/x", 4));
    const std::vector<MirrorEntry> target = {file("scans/pos 1/empty.ptx.part", 0), file("gone", 1)};
    MirrorOptions options;
    options.deleteExtra = true;
    const std::string expected = CMirrorPlan(source, target, options).Print();
    // Derived folders carry a reason of their own, which tells them from listed ones marked "new".
    EXPECT_NE(expected.find("mkdir     unlisted/  holds entries of the source\n"
                            "mkdir     unlisted/deep/  holds entries of the source\n"
                            "transfer  unlisted/deep/x  4 bytes, new\n"),
              std::string::npos);
    std::reverse(source.begin(), source.end());
    EXPECT_EQ(CMirrorPlan(source, target, options).Print(), expected);
    // After the reversal this moves the first four of the ten entries to the end, an order that is
    // neither rising nor falling.
    std::rotate(source.begin(), source.begin() + 4, source.end());
    EXPECT_EQ(CMirrorPlan(source, target, options).Print(), expected);
}

// Names printed as the POSIX rules take them: Windows would refuse the
// control characters before they are printed.
// A path thousands of folders deep that the listing does not name: every
// folder is made, the top first; a path too long is refused.
TEST(MirrorPlanTest, DeepPathsOfAHostileListing)
{
    // Ends up as 2000 folders named "d", 3999 characters with the slashes. Adding "/x" gives 4001,
    // which is accepted; the second path, lengthened by 200 characters, comes to 4201 and is
    // refused.
    std::string deep = "d";
    for (int i = 1; i < 2000; ++i)
        deep += "/d";
    const CMirrorPlan plan({file(deep + "/x", 1), file(deep + std::string(200, 'd') + "/x", 1)}, {}, MirrorOptions());
    // 2000 folders, one transfer and one refusal. The refused path adds no folder of its own. The
    // indexing below relies on this size, so a mismatch ends the test here.
    ASSERT_EQ(plan.Steps().size(), 2002u);
    EXPECT_EQ(plan.Totals().folders, 2000);
    EXPECT_EQ(plan.Steps()[0].path, "d");
    // Index 1999 is the deepest folder; the file in it follows at once, because "/" sorts before
    // the "d" that continues the refused path.
    EXPECT_EQ(plan.Steps()[1999].path, deep);
    EXPECT_EQ(plan.Steps()[2000].action, MirrorAction::Transfer);
    EXPECT_EQ(plan.Steps()[2000].path, deep + "/x");
    EXPECT_EQ(plan.Steps()[2001].action, MirrorAction::Refuse);
    EXPECT_STREQ(plan.Steps()[2001].reason, "the name is too long");
}

// Valid UTF-8 is printed as it is, while control characters and bytes that form no valid character
// appear as \x and two capital hex digits, so a name cannot steer the terminal it is shown on.
TEST(MirrorPlanTest, PrintedNamesShowControlBytes)
{
    MirrorOptions posix;
    posix.nameRules = tarnsdll::NameRules::Posix;
    // Beside the escape and delete characters the names hold a stray byte, an overlong form, half
    // of a surrogate pair and a sequence cut short. The umlaut and the emoji are the valid
    // counterparts that must stay readable.
    const CMirrorPlan plan({file("a\x1b[2Jb", 1), file("bad\xFF", 2), file("gr\xC3\xBC\xC3\x9F", 3),
                            file("long\xC0\xAF", 4), file("half\xED\xA0\x80", 5), file("cut\xE2\x82", 6),
                            file("del\x7F", 7), file("emoji\xF0\x9F\x93\xB7", 8)},
                           {}, posix);
    // Sorted by path, so the sizes 1 to 8 no longer stand in order; they add up to the 36 bytes of
    // the last line.
    EXPECT_EQ(plan.Print(), "transfer  a\\x1B[2Jb  1 bytes, new\n"
                            "transfer  bad\\xFF  2 bytes, new\n"
                            "transfer  cut\\xE2\\x82  6 bytes, new\n"
                            "transfer  del\\x7F  7 bytes, new\n"
                            "transfer  emoji\xF0\x9F\x93\xB7  8 bytes, new\n"
                            "transfer  gr\xC3\xBC\xC3\x9F  3 bytes, new\n"
                            "transfer  half\\xED\\xA0\\x80  5 bytes, new\n"
                            "transfer  long\\xC0\\xAF  4 bytes, new\n"
                            "8 files to transfer (36 bytes), 0 folders to make, 0 to delete, 0 unchanged, 0 refused\n");
}
