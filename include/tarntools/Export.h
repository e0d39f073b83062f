// The one export macro of the library: marks the public interface of libtarntools.
#pragma once

#if defined(_WIN32)
#  if defined(TARNTOOLS_BUILDING)
#    define TARNTOOLS_API __declspec(dllexport)
#  else
#    define TARNTOOLS_API __declspec(dllimport)
#  endif
#else
#  define TARNTOOLS_API __attribute__((visibility("default")))
#endif
