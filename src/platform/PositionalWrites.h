// Platform layer, for the tool: writes at given positions of one open file
// from several threads at once, as a segmented download fills its part file.
// Neither system moves the stream's own position or takes a lock that the
// threads would share, so writes of disjoint ranges run side by side.
#pragma once

#include <cstddef>
#include <cstdio>

namespace tarntools::platform {

// Makes an open file ready for writeAt: on POSIX a file opened for appending
// (O_APPEND, under which pwrite would append wherever it was told to write)
// loses that flag; Windows writes at the position an OVERLAPPED names
// whatever the mode. False with errno set on failure.
bool allowWritesAt(std::FILE* file);

// Writes all n bytes at offset, without the stream's buffer or position
// (POSIX pwrite, Windows WriteFile with an OVERLAPPED offset), going on after
// a short write. Several threads may write disjoint ranges of one file at
// once. False with errno set (ENOSPC for a full disk) on failure.
bool writeAt(std::FILE* file, const char* data, std::size_t n, long long offset);

} // namespace tarntools::platform
