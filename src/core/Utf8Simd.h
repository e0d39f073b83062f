// Vector kernels of the UTF-8 encoder and decoder for x86 processors with
// SSE4.1. They handle the common blocks of text and stop at anything else,
// which the unit-by-unit rules of TarnConvert then handle; for every block they
// take, they give exactly what those rules give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnsdll::utf8simd {

// Whether the processor runs the kernels; when false, both consume nothing.
bool available();

// Encodes blocks of 8 units, each at most 0xFFFF, from src[0..n); stops before
// the first block holding a larger value or shorter than 8 units. Returns the
// units consumed and advances out past the bytes written. Stores up to 16
// bytes beyond the text written.
std::size_t encodeBlocks(const std::uint32_t* src, std::size_t n, unsigned char*& out);

// Copies the ASCII units at the start of src[0..n) as bytes, 16 at a time;
// stops before the first block of 16 that holds another unit. Returns the
// units copied; writes no byte beyond them.
std::size_t copyAsciiPrefix(const std::uint32_t* src, std::size_t n, unsigned char* out);

// Decodes blocks of well-formed one- to three-byte sequences from src[0..n),
// src starting at a sequence boundary; stops before the first block holding a
// four-byte sequence, a malformed byte or too close to the end (it reads two
// bytes beyond each block). Returns the bytes consumed and advances out past
// the units written. Stores up to 8 units beyond the units written.
std::size_t decodeBlocks(const unsigned char* src, std::size_t n, std::uint32_t*& out);

} // namespace tarnsdll::utf8simd
