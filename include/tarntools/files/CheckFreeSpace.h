// Free space of the file system that holds a path.
#pragma once

#include <tarntools/Export.h>

#include <string>

// Only the "drive" part of a path is used: the text before its first '/', or the
// whole path when it starts with '/' or holds none. On POSIX a path must name
// something that exists for its file system to be found. A size that cannot be
// determined counts as enough space in the checks. The narrow forms widen each
// byte by itself (bytes from 0x80 on become units 0xFF80 to 0xFFFF), so only
// ASCII paths give meaningful results there.
class TARNTOOLS_API CheckFreeSpace
{
public:
    CheckFreeSpace();
    CheckFreeSpace& operator=(const CheckFreeSpace&);
    ~CheckFreeSpace();

    // KiB free to the caller (whole KiB), or -1.0 when the space cannot be had.
    static float getFreeSpace(const std::wstring& path);
    static float getFreeSpace(const std::string& path);
    // getFreeSpace / 1024: a failure gives -0.0009765625.
    static float getFreeSpaceMByte(const std::wstring& path);
    // Whether at least kiloBytes KiB are free; the flag has no effect.
    static bool checkFreeSpaceKilo(const std::wstring& path, float kiloBytes, bool unused);
    static bool checkFreeSpaceKilo(const std::string& path, float kiloBytes, bool unused);
    // Whether at least bytes bytes are free (compared in KiB).
    static bool checkFreeSpaceByte(const std::wstring& path, float bytes);
    static bool checkFreeSpaceByte(const std::string& path, float bytes);
    // The free share of the file system in whole percent. When freeOut is not
    // null it receives the free space in units of 2048 bytes (0 on failure, at
    // most INT_MAX). False, with percent unchanged, when the file system cannot be
    // queried or reports no size.
    static bool checkFreeSpacePercent(const std::string& path, int& percent, int* freeOut);

protected:
    static std::wstring getDriveName(const std::wstring& path);
    static std::wstring toWString(const std::string& path);
};
