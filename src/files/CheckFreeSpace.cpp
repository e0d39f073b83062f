// Free space of the file system that holds a path.
#include <tarntools/files/CheckFreeSpace.h>

#include "platform/FileSystem.h"

#include <climits>

namespace {

// Asks the platform layer for the free and total bytes of the file system behind a path and turns
// them into KiB, MiB, a yes or no, or a percentage. The wide getFreeSpace feeds the size checks,
// and the narrow overloads widen their path and pass it on. The percentage makes its own query, as
// it needs the total too. An unknown size travels as -1, and the checks for a needed amount let it
// pass, so a failed query does not stop the caller.
constexpr float kKiBPerByte = 0.0009765625f; // 1/1024
constexpr float kUnknown = -1.0f;

} // namespace

CheckFreeSpace::CheckFreeSpace() = default;
CheckFreeSpace& CheckFreeSpace::operator=(const CheckFreeSpace&) = default;
CheckFreeSpace::~CheckFreeSpace() = default;

float CheckFreeSpace::getFreeSpace(const std::wstring& path)
{
    unsigned long long freeBytes = 0, totalBytes = 0;
    if (!tarntools::platform::freeSpace(getDriveName(path), freeBytes, totalBytes))
        return kUnknown;
    // The shift drops a started KiB: 2047 free bytes give 1 and 1023 give 0, which stays distinct
    // from the -1 for unknown.
    return static_cast<float>(freeBytes >> 10);
}

float CheckFreeSpace::getFreeSpace(const std::string& path)
{
    return getFreeSpace(toWString(path));
}

float CheckFreeSpace::getFreeSpaceMByte(const std::wstring& path)
{
    return getFreeSpace(path) * kKiBPerByte;
}

bool CheckFreeSpace::checkFreeSpaceKilo(const std::wstring& path, float kiloBytes, bool)
{
    const float free = getFreeSpace(path);
    return free == kUnknown || free >= kiloBytes;
}

bool CheckFreeSpace::checkFreeSpaceKilo(const std::string& path, float kiloBytes, bool unused)
{
    return checkFreeSpaceKilo(toWString(path), kiloBytes, unused);
}

bool CheckFreeSpace::checkFreeSpaceByte(const std::wstring& path, float bytes)
{
    const float free = getFreeSpace(path);
    return free == kUnknown || free >= bytes * kKiBPerByte;
}

bool CheckFreeSpace::checkFreeSpaceByte(const std::string& path, float bytes)
{
    return checkFreeSpaceByte(toWString(path), bytes);
}

bool CheckFreeSpace::checkFreeSpacePercent(const std::string& path, int& percent, int* freeOut)
{
    // Cleared before the query, so a failed one leaves 0 here; percent keeps the caller's value
    // whenever the result is false.
    if (freeOut != nullptr)
        *freeOut = 0;
    unsigned long long freeBytes = 0, totalBytes = 0;
    if (!tarntools::platform::freeSpace(getDriveName(toWString(path)), freeBytes, totalBytes))
        return false;
    const float available = static_cast<float>(freeBytes >> 11);
    const float total = static_cast<float>(totalBytes >> 11);
    // An int holds 4 TiB in these units; more free space reads as the most it holds.
    if (freeOut != nullptr)
        *freeOut = available >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(available);
    // A file system without a size (such as /proc) has no share to give.
    if (total <= 0.0f)
        return false;
    // The cast cuts the fraction off: 255 of 1000 units free give 25, not 26.
    percent = static_cast<int>(available * 100.0 / total);
    return true;
}

std::wstring CheckFreeSpace::getDriveName(const std::wstring& path)
{
    const std::size_t slash = path.find(L'/');
    // "C:/data/x" gives "C:", while a path that starts with '/' or has none is handed on whole.
    if (slash == 0 || slash == std::wstring::npos)
        return path;
    return path.substr(0, slash);
}

std::wstring CheckFreeSpace::toWString(const std::string& path)
{
    std::wstring out;
    out.reserve(path.size());
    for (char c : path)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned short>(static_cast<signed char>(c))));
    return out;
}
