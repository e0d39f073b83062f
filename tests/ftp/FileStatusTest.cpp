// Listing records, the counted pointer that holds them and their sort order.
#include <tarntools/ftp/FTPFileStatus.h>
#include <tarntools/ftp/RCIPtr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using nsFTP::CFTPFileStatus;
using nsFTP::CFTPFileStatusContainerSort;
using nsFTP::TFTPFileStatusShPtr;

namespace {

// A size beyond 32 bits: whole in the 64-bit form on every system.
constexpr long long kLargeSize = 5000000000LL;

CFTPFileStatus filled()
{
    CFTPFileStatus s;
    s.Name() = "scan.e57";
    s.Path() = "/pub";
    s.CwdPossible() = true;
    s.RetrPossible() = true;
    s.SizeType() = CFTPFileStatus::stBytes;
    s.SetSize64(kLargeSize);
    s.MTimeType() = CFTPFileStatus::mtUtc;
    s.MTime() = 1709164800;
    s.Attributes() = "-rw-r--r--";
    s.UID() = "scan";
    s.GID() = "survey";
    s.Link() = "1";
    s.IDType() = CFTPFileStatus::idUnique;
    s.ID() = "42.7";
    return s;
}

} // namespace

TEST(FileStatusTest, NewAndResetRecordsHoldTheInitialValues)
{
    const CFTPFileStatus fresh;
    EXPECT_EQ(fresh.Name(), "");
    EXPECT_EQ(fresh.Path(), "");
    EXPECT_FALSE(fresh.IsCwdPossible());
    EXPECT_FALSE(fresh.IsRetrPossible());
    EXPECT_EQ(fresh.SizeType(), CFTPFileStatus::stUnknown);
    EXPECT_EQ(fresh.Size(), -1);
    EXPECT_EQ(fresh.Size64(), -1);
    EXPECT_EQ(fresh.MTimeType(), CFTPFileStatus::mtUnknown);
    EXPECT_EQ(fresh.MTime(), 0);
    EXPECT_EQ(fresh.Attributes(), "");
    EXPECT_EQ(fresh.UID(), "");
    EXPECT_EQ(fresh.GID(), "");
    EXPECT_EQ(fresh.Link(), "");
    EXPECT_EQ(fresh.IDType(), CFTPFileStatus::idUnknown);
    EXPECT_EQ(fresh.ID(), "");

    CFTPFileStatus s = filled();
    EXPECT_NE(s, fresh);
    s.Reset();
    EXPECT_EQ(s, fresh);
    EXPECT_EQ(s.Size64(), -1);
    EXPECT_EQ(s.Size(), -1);
}

TEST(FileStatusTest, EqualityComparesEveryField)
{
    const CFTPFileStatus base = filled();
    EXPECT_EQ(base, filled());
    EXPECT_FALSE(base != filled());
    // Changing any one field makes the records unequal.
    void (*const changes[])(CFTPFileStatus&) = {
        [](CFTPFileStatus& s) { s.Name() += "x"; },
        [](CFTPFileStatus& s) { s.Path() += "x"; },
        [](CFTPFileStatus& s) { s.CwdPossible() = false; },
        [](CFTPFileStatus& s) { s.RetrPossible() = false; },
        [](CFTPFileStatus& s) { s.SizeType() = CFTPFileStatus::stUnknown; },
        [](CFTPFileStatus& s) { s.Size() = 4096; },
        // Beyond LONG_MAX on Windows the long form stays as it is; the
        // records still differ.
        [](CFTPFileStatus& s) { s.SetSize64(kLargeSize + 1); },
        [](CFTPFileStatus& s) { s.MTimeType() = CFTPFileStatus::mtServerDay; },
        [](CFTPFileStatus& s) { s.MTime() += 1; },
        [](CFTPFileStatus& s) { s.Attributes() += "x"; },
        [](CFTPFileStatus& s) { s.UID() += "x"; },
        [](CFTPFileStatus& s) { s.GID() += "x"; },
        [](CFTPFileStatus& s) { s.Link() += "x"; },
        [](CFTPFileStatus& s) { s.IDType() = CFTPFileStatus::idUnknown; },
        [](CFTPFileStatus& s) { s.ID() += "x"; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        CFTPFileStatus other = filled();
        changes[i](other);
        EXPECT_NE(base, other) << "field " << i;
        EXPECT_FALSE(base == other) << "field " << i;
    }
}

// The long form holds every size that fits a long and LONG_MAX ("at least
// that many bytes") for one that does not: past 2^31 - 1 where long has 32
// bits (Windows), never on systems where it has 64.
TEST(FileStatusTest, SizeInBothForms)
{
    constexpr bool kLong32 = sizeof(long) == 4;
    const struct {
        long long size64;
        long sizeWithLong32;
        long long sizeWithLong64;
    } cases[] = {
        {-1, -1, -1},
        {0, 0, 0},
        {2147483647LL, 2147483647L, 2147483647LL},
        {2147483648LL, 2147483647L, 2147483648LL},
        {4294967301LL, 2147483647L, 4294967301LL},
        {5368709120LL, 2147483647L, 5368709120LL},
        {9223372036854775807LL, 2147483647L, 9223372036854775807LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size64);
        CFTPFileStatus s;
        s.SetSize64(c.size64);
        EXPECT_EQ(s.Size64(), c.size64);
        EXPECT_EQ(static_cast<long long>(s.Size()), kLong32 ? c.sizeWithLong32 : c.sizeWithLong64);
        const CFTPFileStatus& constant = s;
        EXPECT_EQ(static_cast<long long>(constant.Size()), kLong32 ? c.sizeWithLong32 : c.sizeWithLong64);

        CFTPFileStatus copy = s;
        EXPECT_EQ(copy.Size64(), c.size64);
        EXPECT_EQ(copy, s);
    }
}

// A caller that writes the size through the long form's reference changes
// the 64-bit form as well, so that the two never tell different sizes.
TEST(FileStatusTest, SizeWrittenThroughTheLongFormCountsForBoth)
{
    CFTPFileStatus s;
    s.SetSize64(5368709120LL);
    s.Size() = 10;
    EXPECT_EQ(s.Size64(), 10);
    EXPECT_EQ(s.Size(), 10);
    s.Size() = -1;
    EXPECT_EQ(s.Size64(), -1);
    EXPECT_EQ(s, CFTPFileStatus());
}

TEST(FileStatusTest, IsDotOnlyForOneAndTwoDots)
{
    const struct {
        const char* name;
        bool dot;
    } cases[] = {{".", true}, {"..", true}, {"...", false}, {".a", false}, {"", false}, {"a.", false}};
    for (const auto& c : cases) {
        CFTPFileStatus s;
        s.Name() = c.name;
        EXPECT_EQ(s.IsDot(), c.dot) << '"' << c.name << '"';
    }
}

// A listing holds one record per entry: its eight texts and, packed without
// padding, its three numbers, three kinds and two flags.
TEST(FileStatusTest, RecordsHoldNoPadding)
{
    constexpr std::size_t numbers = 2 * sizeof(std::int64_t) + sizeof(long);
    constexpr std::size_t kinds = sizeof(CFTPFileStatus::T_enSizeType) + sizeof(CFTPFileStatus::T_enMTimeType) +
                                  sizeof(CFTPFileStatus::T_enIDType);
    constexpr std::size_t packed = 8 * sizeof(std::string) + numbers + kinds + 2 * sizeof(bool);
    constexpr std::size_t alignment = alignof(CFTPFileStatus);
    EXPECT_EQ(sizeof(CFTPFileStatus), (packed + alignment - 1) / alignment * alignment);
}

namespace {

// Counts the live objects of its kind, to see when a holder deletes its object.
struct Tracked {
    static int alive;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& o) : value(o.value) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

} // namespace

TEST(RCIPtrTest, CopiesShareOneHolderAndTheLastOneDeletes)
{
    {
        nsSP::RCIPtr<Tracked> a(new Tracked(7));
        EXPECT_EQ(a.getRCObject().referenceCount(), 1);
        {
            nsSP::RCIPtr<Tracked> b(a);
            nsSP::RCIPtr<Tracked> c;
            c = b;
            EXPECT_EQ(Tracked::alive, 1);
            EXPECT_EQ(a.get(), c.get());
            EXPECT_EQ(a.getRCObject().referenceCount(), 3);
            EXPECT_TRUE(a.getRCObject().isShared());
            c->value = 8;
            EXPECT_EQ((*a).value, 8);
            c = c;
            EXPECT_EQ(a.getRCObject().referenceCount(), 3);
        }
        EXPECT_EQ(Tracked::alive, 1);
        EXPECT_FALSE(a.getRCObject().isShared());
        a = nsSP::RCIPtr<Tracked>(new Tracked(9));
        EXPECT_EQ(Tracked::alive, 1);
        EXPECT_EQ(a->value, 9);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(RCIPtrTest, UnshareableHolderGivesEveryCopyItsOwnObject)
{
    {
        nsSP::RCIPtr<Tracked> a(new Tracked(1));
        a.getRCObject().markUnshareable();
        EXPECT_FALSE(a.getRCObject().isShareable());
        nsSP::RCIPtr<Tracked> b(a);
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(Tracked::alive, 2);
        b->value = 2;
        EXPECT_EQ(a->value, 1);
        // The copy's holder is shareable again.
        EXPECT_TRUE(b.getRCObject().isShareable());
        nsSP::RCIPtr<Tracked> c;
        c = a;
        EXPECT_EQ(Tracked::alive, 3);
        EXPECT_EQ(c->value, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

namespace {

struct ByName : CFTPFileStatusContainerSort::CSortCriteria {
    bool Less(const TFTPFileStatusShPtr& x, const TFTPFileStatusShPtr& y) const override
    {
        return x->Name() < y->Name();
    }
};

TFTPFileStatusShPtr entry(const std::string& name, bool folder)
{
    TFTPFileStatusShPtr p(new CFTPFileStatus);
    p->Name() = name;
    p->CwdPossible() = folder;
    return p;
}

std::vector<std::string> names(const std::vector<TFTPFileStatusShPtr>& v)
{
    std::vector<std::string> out;
    for (const auto& p : v)
        out.push_back(p->Name());
    return out;
}

} // namespace

TEST(FileStatusSortTest, ComparisonRules)
{
    const ByName byName;
    const CFTPFileStatusContainerSort up(byName, false, false), down(byName, true, false);
    const CFTPFileStatusContainerSort upDirs(byName, false, true), downDirs(byName, true, true);
    const auto fileA = entry("aaa", false), fileB = entry("bbb", false), dirZ = entry("zzz", true);
    const auto dot = entry(".", true), dotdot = entry("..", true), shortFile = entry("b", false);

    EXPECT_TRUE(up(fileA, fileB));
    EXPECT_FALSE(up(fileB, fileA));
    EXPECT_TRUE(down(fileB, fileA));
    EXPECT_FALSE(down(fileA, fileB));
    // Equal records are never "before" each other, in either direction.
    EXPECT_FALSE(up(fileA, fileA));
    EXPECT_FALSE(down(fileA, fileA));

    // Folders first, whatever the criterion says.
    EXPECT_TRUE(upDirs(dirZ, fileA));
    EXPECT_FALSE(upDirs(fileA, dirZ));
    EXPECT_TRUE(downDirs(dirZ, fileA));
    EXPECT_TRUE(upDirs(fileA, fileB));

    // Dot entries: first in descending order, "." before "..", equal to all in ascending order.
    EXPECT_TRUE(downDirs(dot, dotdot));
    EXPECT_FALSE(downDirs(dotdot, dot));
    EXPECT_FALSE(downDirs(dot, dot));
    EXPECT_TRUE(downDirs(dotdot, fileA));
    EXPECT_FALSE(downDirs(fileA, dotdot));
    EXPECT_FALSE(upDirs(dot, dotdot));
    EXPECT_FALSE(upDirs(dotdot, dot));
    EXPECT_FALSE(upDirs(dot, fileA));
    EXPECT_FALSE(upDirs(fileA, dot));
    // A short name that is no dot entry goes on to the folder rule.
    EXPECT_TRUE(upDirs(dirZ, shortFile));
    EXPECT_TRUE(upDirs(shortFile, fileB));
}

TEST(FileStatusSortTest, SortsListsWithManyEqualKeys)
{
    // Many records that the criterion cannot tell apart: a sort that is handed a
    // comparison true for equal records runs past the vector's ends.
    const ByName byName;
    std::vector<TFTPFileStatusShPtr> list;
    for (int i = 0; i < 200; ++i)
        list.push_back(entry(i % 3 == 0 ? "beta" : (i % 3 == 1 ? "alpha" : "omega"), i % 5 == 0));
    std::sort(list.begin(), list.end(), CFTPFileStatusContainerSort(byName, true, false));
    EXPECT_EQ(list.front()->Name(), "omega");
    EXPECT_EQ(list.back()->Name(), "alpha");
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), CFTPFileStatusContainerSort(byName, true, false)));

    std::sort(list.begin(), list.end(), CFTPFileStatusContainerSort(byName, true, true));
    EXPECT_TRUE(list.front()->IsCwdPossible());
    EXPECT_FALSE(list.back()->IsCwdPossible());
}

TEST(FileStatusSortTest, StableSortPutsDotEntriesFirstWhenDescending)
{
    const ByName byName;
    std::vector<TFTPFileStatusShPtr> list = {entry("bbb", false), entry("..", true), entry("aaa", true),
                                             entry(".", true), entry("ccc", false)};
    std::stable_sort(list.begin(), list.end(), CFTPFileStatusContainerSort(byName, true, true));
    EXPECT_EQ(names(list), (std::vector<std::string>{".", "..", "aaa", "ccc", "bbb"}));
}
