// Platform layer: conversion between a narrow character set and UTF-16.
#pragma once

#include <cstddef>
#include <string>

namespace tarntools::platform {

// The process's narrow code page: an explicit setting, else the codeset of the
// C library's current locale (ASCII read as UTF-8).
bool setNarrowCodePage(const char* name);
const char* narrowCodePage();
bool narrowCodePageIsUtf8();

// Decodes n bytes in the given character set into UTF-16 units appended to out.
// Undecodable or cut sequences become U+FFFD. False when the set is unknown.
bool decodeToUtf16(const char* bytes, std::size_t n, const char* charset, std::wstring& out);

// Encodes n UTF-16 units (a unit above 0xFFFF counts as its surrogate pair) into
// the given character set, appended to out. Characters the set lacks, and lone
// surrogates, become its default character. False when the set is unknown.
bool encodeFromUtf16(const wchar_t* units, std::size_t n, const char* charset, std::string& out);

} // namespace tarntools::platform
