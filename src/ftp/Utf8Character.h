// One character of UTF-8 text that may not be UTF-8: what the glob matcher
// and the printed mirror plan read names from a server with.
#pragma once

#include <cstddef>
#include <string>

namespace nsFTP {

// A byte that does not start a well-formed sequence (an overlong form, a
// surrogate, a value past U+10FFFF, a cut-off sequence) reads as one
// character of its own: kNotUtf8 plus the byte, apart from every real one.
constexpr char32_t kNotUtf8 = 0x110000;

// The character at text[i], moving i past it; i must be below text.size().
char32_t nextUtf8Character(const std::string& text, std::size_t& i);

} // namespace nsFTP
