// Platform layer, POSIX (Linux): resource limits, /proc and the cgroup files.
#include "platform/Memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace tarntools::platform {
namespace {

using Bytes = std::uint64_t;
constexpr Bytes kUnlimited = std::numeric_limits<Bytes>::max();
constexpr Bytes kKibibyte = 1024;

// Kept back from the bounds that other processes share: a sixteenth of the
// bound, and at least this much.
constexpr Bytes kSharedMarginMinimum = 64 * 1024 * 1024;
constexpr Bytes kSharedMarginDivisor = 16;

constexpr const char* kProcStatus = "/proc/self/status";
constexpr const char* kProcMeminfo = "/proc/meminfo";
constexpr const char* kProcCgroup = "/proc/self/cgroup";
constexpr const char* kVirtualSizeKey = "VmSize:";
constexpr const char* kDataSizeKey = "VmData:";
constexpr const char* kAvailableKey = "MemAvailable:";

// Where the control-group file systems are mounted, and the limit and usage
// files of each version.
constexpr const char* kCgroup2Roots[] = {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"};
constexpr const char* kCgroup2Limit = "memory.max";
constexpr const char* kCgroup2Usage = "memory.current";
constexpr const char* kCgroup1Root = "/sys/fs/cgroup/memory";
constexpr const char* kCgroup1Limit = "memory.limit_in_bytes";
constexpr const char* kCgroup1Usage = "memory.usage_in_bytes";
constexpr const char* kCgroup1Controller = "memory";

Bytes minus(Bytes a, Bytes b)
{
    return a > b ? a - b : 0;
}

Bytes lessMargin(Bytes bound)
{
    if (bound == kUnlimited)
        return bound;
    return minus(bound, std::max(kSharedMarginMinimum, bound / kSharedMarginDivisor));
}

// The value in kB of a "Key:   123 kB" line of a /proc file, in bytes.
bool readProcKilobytes(const char* file, const char* key, Bytes& bytes)
{
    std::ifstream in(file);
    std::string line;
    const std::string prefix = key;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::istringstream value(line.substr(prefix.size()));
        Bytes kilobytes = 0;
        if (!(value >> kilobytes))
            return false;
        bytes = kilobytes * kKibibyte;
        return true;
    }
    return false;
}

// A number alone in a cgroup file; "max" (or a missing file) is no limit.
Bytes readCgroupNumber(const std::string& file)
{
    std::ifstream in(file);
    std::string word;
    if (!(in >> word) || word == "max")
        return kUnlimited;
    std::istringstream value(word);
    Bytes number = 0;
    return value >> number ? number : kUnlimited;
}

Bytes rlimitHeadroom(int resource, const char* usageKey)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnlimited;
    Bytes used = 0;
    if (!readProcKilobytes(kProcStatus, usageKey, used))
        return 0;
    return minus(limit.rlim_cur, used);
}

// The smallest headroom of the group and of every group above it up to root.
Bytes cgroupHeadroom(const std::string& root, std::string group, const char* limitFile, const char* usageFile)
{
    Bytes headroom = kUnlimited;
    while (true) {
        const std::string folder = root + group;
        const Bytes limit = readCgroupNumber(folder + "/" + limitFile);
        if (limit != kUnlimited) {
            const Bytes usage = readCgroupNumber(folder + "/" + usageFile);
            headroom = std::min(headroom, minus(limit, usage == kUnlimited ? limit : usage));
        }
        if (group.empty() || group == "/")
            return headroom;
        const auto slash = group.find_last_of('/');
        group.erase(slash == std::string::npos ? 0 : slash);
    }
}

// /proc/self/cgroup lines read "0::/path" (version 2) or "N:controllers:/path".
Bytes controlGroupHeadroom()
{
    std::ifstream in(kProcCgroup);
    std::string line;
    Bytes headroom = kUnlimited;
    while (std::getline(in, line)) {
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            for (const char* root : kCgroup2Roots)
                headroom = std::min(headroom, cgroupHeadroom(root, group, kCgroup2Limit, kCgroup2Usage));
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ',')) {
            if (name == kCgroup1Controller)
                headroom = std::min(headroom, cgroupHeadroom(kCgroup1Root, group, kCgroup1Limit, kCgroup1Usage));
        }
    }
    return headroom;
}

Bytes systemAvailable()
{
    Bytes available = 0;
    return readProcKilobytes(kProcMeminfo, kAvailableKey, available) ? available : 0;
}

} // namespace

std::size_t memoryHeadroom()
{
    Bytes headroom = std::min(rlimitHeadroom(RLIMIT_AS, kVirtualSizeKey), rlimitHeadroom(RLIMIT_DATA, kDataSizeKey));
    headroom = std::min(headroom, lessMargin(controlGroupHeadroom()));
    headroom = std::min(headroom, lessMargin(systemAvailable()));
    return static_cast<std::size_t>(std::min<Bytes>(headroom, std::numeric_limits<std::size_t>::max()));
}

} // namespace tarntools::platform
