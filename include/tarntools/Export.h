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
