// Platform layer: conversion between a narrow character set and UTF-16.
#pragma once

#include <cstddef>
#include <string>

namespace tarntools::platform {

// The process's narrow code page: an explicit setting, else on Windows the ANSI
// code page (CP_ACP), on POSIX the codeset of the C library's current locale
// (ASCII read as UTF-8). Names are iconv's on POSIX; on Windows "CP1252",
// "windows-1252", "1252", "UTF-8", "ISO-8859-n" and a few common others, for
// the code pages the system has. narrowCodePage gives "UTF-8" or, on Windows,
// "CP<number>". setNarrowCodePage returns false, and changes nothing, for a
// name it does not know.
bool setNarrowCodePage(const char* name);
const char* narrowCodePage();
bool narrowCodePageIsUtf8();

// Decodes n bytes in the given character set into UTF-16 units appended to out.
// Undecodable or cut sequences become U+FFFD (on Windows, for code pages other
// than UTF-8, what MultiByteToWideChar makes of them). False when the set is
// unknown.
bool decodeToUtf16(const char* bytes, std::size_t n, const char* charset, std::wstring& out);

// Encodes n UTF-16 units (a unit above 0xFFFF counts as its surrogate pair) into
// the given character set, appended to out. Characters the set lacks, and lone
// surrogates, become its default character (on Windows WideCharToMultiByte
// with flags 0 may first map a character to a similar one the set has, as it
// does for every Windows program). False when the set is unknown.
bool encodeFromUtf16(const wchar_t* units, std::size_t n, const char* charset, std::string& out);

} // namespace tarntools::platform
