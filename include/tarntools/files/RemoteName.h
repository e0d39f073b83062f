// Whether a name from a server (a listing of a folder, of several files) may
// become a local name below a target folder: the check a mirror or a download
// of several files makes before it builds any local path.
#pragma once

#include <tarntools/Export.h>

#include <cstddef>
#include <string>

namespace tarnsdll {

// Whose file-name rules a name must satisfy. Native is the build's own system;
// the other two let a program check a name for the other system too.
enum class NameRules { Native, Posix, Windows };

// Why a name was refused; None for a safe one.
enum class NameFault {
    None,
    Empty,              // an empty name, or an empty element of a path ("a//b")
    Dot,                // "." names the target folder itself
    DotDot,             // ".." would leave the folder
    Absolute,           // starts with '/' or '\', or (Windows) a drive "C:"
    Separator,          // '/' or '\' inside one name
    Nul,                // a NUL byte
    DeviceName,         // Windows: CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension
    TrailingDotOrBlank, // Windows drops them, so "a." and "a" would be one file
    ForbiddenCharacter, // Windows: a control character or one of < > : " | ? *
    TooLong,            // a name past kMaxNameLength, a path past kMaxPathBytes
};

// Names are the bytes the server sent (UTF-8 where it speaks it); the check
// reads every byte and never changes the name. Thread-safe, never throws for
// bad input.
//
// On both systems a backslash counts as a separator: on Windows it is one, and
// a POSIX build refuses it too so that a tree mirrored on either system holds
// the same files, and a name such as "sub\..\..\c" cannot turn into a path
// when the tree is later copied to Windows.
class TARNTOOLS_API RemoteName
{
public:
    // The longest name a file system takes: bytes on POSIX (NAME_MAX), UTF-16
    // units on Windows.
    static constexpr std::size_t kMaxNameLength = 255;
    // The longest relative path: what POSIX takes as a whole path (PATH_MAX,
    // its NUL included), and a bound on the work a path of a listing causes.
    static constexpr std::size_t kMaxPathBytes = 4095;

    // One element of a listing: a file's or folder's own name, no path.
    static NameFault CheckName(const std::string& name, NameRules rules = NameRules::Native);

    // A relative path built from such names and joined by '/' ("scans/a/1.ptx"):
    // refused when it is absolute or any element is refused. position, when
    // given, receives the byte offset of the element at fault (0 when none).
    static NameFault CheckPath(const std::string& path, NameRules rules = NameRules::Native,
                               std::size_t* position = nullptr);

    // Whether the rules are Windows's (Native on a Windows build): names that
    // differ only in letter case then name one file.
    static bool WindowsRules(NameRules rules);

    // A fixed English text for the fault ("the name is \"..\"").
    static const char* Describe(NameFault fault);
};

} // namespace tarnsdll
