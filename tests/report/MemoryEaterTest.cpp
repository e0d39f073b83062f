#include <tarntools/report/MemoryEater.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#ifdef _WIN32
#  include "platform/Memory.h"

#  include <windows.h>
#else
#  include <poll.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// The reservation ends where an allocation fails: the sanitizer's allocator must
// report that as a null result, and keep little freed memory in quarantine so
// that memory given back is free again.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:quarantine_size_mb=16";
}
#endif

namespace {

constexpr std::size_t kMegabyte = 1000000;
constexpr std::size_t kMebibyte = 1024 * 1024;

TEST(MemoryEaterTest, PiecesAndSingleChunk)
{
    MemoryEater eater;
    EXPECT_EQ(eater.blockCount(), 0u);
    EXPECT_TRUE(eater.reservePieceWise(3));
    EXPECT_EQ(eater.blockCount(), 3u);
    EXPECT_EQ(eater.reservedBytes(), 3 * kMegabyte);

    // Each reserving call first gives back what the object held.
    EXPECT_TRUE(eater.reserveSingleChunk(5));
    EXPECT_EQ(eater.blockCount(), 1u);
    EXPECT_EQ(eater.reservedBytes(), 5 * kMegabyte);
    EXPECT_TRUE(eater.reservePieceWise(1));
    EXPECT_EQ(eater.blockCount(), 1u);
    EXPECT_EQ(eater.reservedBytes(), kMegabyte);

    eater.freeAll();
    EXPECT_EQ(eater.blockCount(), 0u);
}

TEST(MemoryEaterTest, EmptyNegativeAndImpossibleAmounts)
{
    MemoryEater eater(2);
    EXPECT_EQ(eater.reservedBytes(), 2 * kMegabyte);
    EXPECT_TRUE(eater.reservePieceWise(0));
    EXPECT_EQ(eater.blockCount(), 0u);
    EXPECT_TRUE(eater.reservePieceWise(-4));
    EXPECT_EQ(eater.blockCount(), 0u);

    EXPECT_TRUE(eater.reserveSingleChunk(0));
    EXPECT_EQ(eater.blockCount(), 1u);
    EXPECT_EQ(eater.reservedBytes(), 0u);
    EXPECT_FALSE(eater.reserveSingleChunk(-1));
    EXPECT_EQ(eater.blockCount(), 0u);

    // Far beyond what the machine has: refused at once, nothing taken, no
    // product overflowing 32 bits.
    EXPECT_FALSE(eater.reserveSingleChunk(INT_MAX));
    EXPECT_EQ(eater.blockCount(), 0u);

    MemoryEater none(0);
    EXPECT_EQ(none.blockCount(), 0u);
}

TEST(MemoryEaterTest, CopiesStartWithNothingReserved)
{
    MemoryEater original;
    ASSERT_TRUE(original.reservePieceWise(2));
    MemoryEater copy(original);
    EXPECT_EQ(copy.blockCount(), 0u);
    EXPECT_EQ(original.blockCount(), 2u);

    MemoryEater assigned;
    ASSERT_TRUE(assigned.reservePieceWise(1));
    assigned = original;
    EXPECT_EQ(assigned.blockCount(), 0u);
    EXPECT_EQ(original.blockCount(), 2u);
    // The copies own nothing, so each destructor releases only its own blocks
    // (the sanitizer build would report a double release).
}

// --------------------------------------------- all the memory of a process

#ifndef _WIN32
// (Linux: each case takes all the memory a child process may have under an
// address-space limit. Windows has no such limit for one process; its cases
// below check the budget against the system's own figures instead.)

// What a child process saw; written back to the test through a pipe.
struct ChildReport {
    int stage = 0;                  // how far the child got; kDone at the end
    bool result = false;            // the reserving call's result
    std::size_t available = 0;      // address space left under the limit before the call
    std::size_t reserved = 0;       // reservedBytes() after the call
    std::size_t blocks = 0;         // blockCount() after the call
    std::size_t residentGrowth = 0; // growth of the resident set during the call
    bool smallFits = false;         // a 50 MiB allocation after the call succeeded
    bool largeFits = false;         // a 200 MiB allocation after the call succeeded
};
constexpr int kDone = 99;

std::size_t statusKilobytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string name;
    while (in >> name) {
        std::size_t value = 0;
        if (name == key && in >> value)
            return value * 1024;
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

bool allocationFits(std::size_t bytes)
{
    std::unique_ptr<char[]> block(new (std::nothrow) char[bytes]);
    return block != nullptr;
}

// Runs the work in a child process whose address space is limited to 512 MiB
// (beyond what the sanitizer's runtime has mapped already, where it is present),
// and returns its report. The child never returns into the test framework.
ChildReport underLimit(const std::function<void(ChildReport&)>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        ChildReport report;
        std::size_t limit = 512 * kMebibyte;
#  if defined(__SANITIZE_ADDRESS__)
        limit += statusKilobytes("VmSize:");
#  endif
        const rlimit as{limit, limit};
        if (setrlimit(RLIMIT_AS, &as) == 0) {
            report.stage = 1;
            report.available = limit - statusKilobytes("VmSize:");
            try {
                work(report);
            } catch (...) {
                report.stage = -1;
            }
        }
        (void)!write(fds[1], &report, sizeof report);
        _exit(0);
    }
    close(fds[1]);
    ChildReport report;
    pollfd ready{fds[0], POLLIN, 0};
    const ssize_t got = poll(&ready, 1, 60000) == 1 ? read(fds[0], &report, sizeof report) : -1;
    close(fds[0]);
    // Bounded wait for the child's end; it is stopped if it hangs.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not survive, status " << status;
    EXPECT_EQ(got, static_cast<ssize_t>(sizeof report));
    return report;
}

// Everything but the give-back is taken: at most what the limit left, and at
// most a few pieces less (what the program's own allocations took meanwhile).
void expectCloseToAvailable(const ChildReport& r, std::size_t givenBack)
{
    ASSERT_EQ(r.stage, kDone);
    ASSERT_GT(r.available, givenBack + 100 * kMebibyte);
    EXPECT_LE(r.reserved + givenBack, r.available);
    EXPECT_GE(r.reserved + givenBack + 16 * kMebibyte, r.available)
        << "reserved " << r.reserved << " of " << r.available;
    // Written to, so really taken.
    EXPECT_GE(r.residentGrowth + 16 * kMebibyte, r.reserved);
}

TEST(MemoryEaterLimitTest, ReserveAllButZeroKeepsEverything)
{
    const ChildReport r = underLimit([](ChildReport& report) {
        MemoryEater eater;
        const std::size_t resident = statusKilobytes("VmRSS:");
        report.result = eater.reserveAllBut(0);
        report.residentGrowth = statusKilobytes("VmRSS:") - resident;
        report.reserved = eater.reservedBytes();
        report.blocks = eater.blockCount();
        report.smallFits = allocationFits(50 * kMebibyte);
        report.stage = kDone;
    });
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.reserved, r.blocks * kMegabyte);
    expectCloseToAvailable(r, 0);
    EXPECT_FALSE(r.smallFits) << "memory was left over";
}

TEST(MemoryEaterLimitTest, ReserveAllButGivesBackTheAmount)
{
    const ChildReport r = underLimit([](ChildReport& report) {
        MemoryEater eater;
        const std::size_t resident = statusKilobytes("VmRSS:");
        report.result = eater.reserveAllBut(100);
        report.residentGrowth = statusKilobytes("VmRSS:") - resident;
        report.reserved = eater.reservedBytes();
        report.smallFits = allocationFits(50 * kMebibyte);
        report.largeFits = allocationFits(200 * kMebibyte);
        report.stage = kDone;
    });
    EXPECT_TRUE(r.result);
    expectCloseToAvailable(r, 100 * kMegabyte);
    EXPECT_TRUE(r.smallFits) << "the amount was not given back";
    EXPECT_FALSE(r.largeFits) << "more than the amount was given back";
}

TEST(MemoryEaterLimitTest, ReserveAllButMoreThanThereIsGivesEverythingBack)
{
    const ChildReport r = underLimit([](ChildReport& report) {
        MemoryEater eater;
        report.result = eater.reserveAllBut(100000);
        report.blocks = eater.blockCount();
        report.largeFits = allocationFits(200 * kMebibyte);
        report.stage = kDone;
    });
    ASSERT_EQ(r.stage, kDone);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.blocks, 0u);
    EXPECT_TRUE(r.largeFits);
}

TEST(MemoryEaterLimitTest, BurnAllButForgetsTheBlocksAndKeepsTheMemoryTaken)
{
    const ChildReport r = underLimit([](ChildReport& report) {
        MemoryEater eater;
        const std::size_t resident = statusKilobytes("VmRSS:");
        report.result = eater.burnAllBut(100);
        report.residentGrowth = statusKilobytes("VmRSS:") - resident;
        report.blocks = eater.blockCount();
        eater.freeAll();
        report.smallFits = allocationFits(50 * kMebibyte);
        report.largeFits = allocationFits(200 * kMebibyte);
        report.stage = kDone;
    });
    ASSERT_EQ(r.stage, kDone);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.blocks, 0u);
    EXPECT_GE(r.residentGrowth + 100 * kMegabyte + 16 * kMebibyte, r.available);
    EXPECT_TRUE(r.smallFits);
    EXPECT_FALSE(r.largeFits) << "the burnt memory came back";
}

TEST(MemoryEaterLimitTest, ConstructorGivesBackWhatItTookBeforeThrowing)
{
    const ChildReport r = underLimit([](ChildReport& report) {
        try {
            MemoryEater eater(100000);
        } catch (int code) {
            report.result = code == 1;
        }
        report.largeFits = allocationFits(400 * kMebibyte);
        report.stage = kDone;
    });
    ASSERT_EQ(r.stage, kDone);
    EXPECT_TRUE(r.result) << "no int 1 thrown";
    EXPECT_TRUE(r.largeFits) << "the pieces taken before the throw were kept";
}

TEST(MemoryEaterLimitTest, PieceWiseBeyondTheLimitStopsWithoutHarm)
{
    const ChildReport r = underLimit([](ChildReport& report) {
        MemoryEater eater;
        report.result = eater.reservePieceWise(100000);
        report.reserved = eater.reservedBytes();
        report.stage = kDone;
    });
    ASSERT_EQ(r.stage, kDone);
    EXPECT_FALSE(r.result);
    EXPECT_GE(r.reserved + 16 * kMebibyte, r.available);
}

#else
// The memory figures of the system, as the budget is taken from them.
MEMORYSTATUSEX systemMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    EXPECT_TRUE(GlobalMemoryStatusEx(&status));
    return status;
}

// The budget is the smallest of the commit charge left, the free address space
// and the available physical memory less a sixteenth of it (at least 64 MiB);
// other processes change the figures between the calls, so by 32 MiB at most.
TEST(MemoryEaterBudgetTest, HeadroomIsTheSmallestOfTheSystemsFigures)
{
    const MEMORYSTATUSEX before = systemMemory();
    const std::size_t headroom = tarntools::platform::memoryHeadroom();
    const MEMORYSTATUSEX after = systemMemory();
    const auto bound = [](const MEMORYSTATUSEX& m) {
        const std::uint64_t margin = std::max<std::uint64_t>(64 * kMebibyte, m.ullAvailPhys / 16);
        const std::uint64_t physical = m.ullAvailPhys > margin ? m.ullAvailPhys - margin : 0;
        return std::min({m.ullAvailPageFile, m.ullAvailVirtual, physical});
    };
    const std::uint64_t low = std::min(bound(before), bound(after));
    const std::uint64_t high = std::max(bound(before), bound(after));
    EXPECT_GT(headroom, 100 * kMebibyte);
    EXPECT_LE(headroom, high + 32 * kMebibyte);
    EXPECT_GE(headroom + 32 * kMebibyte, low);
}

// A chunk beyond the budget is refused before anything is allocated; one well
// inside it is taken whole.
TEST(MemoryEaterBudgetTest, SingleChunkIsTakenOnlyWithinTheBudget)
{
    const std::size_t headroom = tarntools::platform::memoryHeadroom();
    ASSERT_GT(headroom, 100 * kMebibyte);
    MemoryEater eater;
    EXPECT_FALSE(
        eater.reserveSingleChunk(static_cast<int>(std::min<std::size_t>(headroom / kMegabyte + 1000, INT_MAX))));
    EXPECT_EQ(eater.blockCount(), 0u);
    EXPECT_EQ(eater.reservedBytes(), 0u);
    EXPECT_TRUE(eater.reserveSingleChunk(50));
    EXPECT_EQ(eater.blockCount(), 1u);
    EXPECT_EQ(eater.reservedBytes(), 50 * kMegabyte);
}
#endif

} // namespace
