// The one export macro of the library: marks the public interface of
// libtarntools (tarntools.dll on Windows). A program that links the library's
// objects statically (the tests do) defines TARNTOOLS_STATIC.
#pragma once

#if defined(TARNTOOLS_STATIC)
#  define TARNTOOLS_API
#elif defined(_WIN32)
#  if defined(TARNTOOLS_BUILDING)
#    define TARNTOOLS_API __declspec(dllexport)
#  else
#    define TARNTOOLS_API __declspec(dllimport)
#  endif
#else
#  define TARNTOOLS_API __attribute__((visibility("default")))
#endif

// Marks a function that formats by the printf rules: parameter formatIndex is
// the format, the arguments start at parameter firstArgument (0: a va_list).
// For a member function, parameter 1 is the object. The compiler then checks
// every call's format against its arguments. g++ names the C library's rules
// gnu_printf on every system (mingw-w64's C++ runtime formats by them too).
#if defined(__GNUC__) && !defined(__clang__)
#  define TARNTOOLS_PRINTF_FORMAT(formatIndex, firstArgument)                                                          \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#  define TARNTOOLS_PRINTF_FORMAT(formatIndex, firstArgument)                                                          \
    __attribute__((format(printf, formatIndex, firstArgument)))
#endif
