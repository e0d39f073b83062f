# Toolchain file: 64-bit Windows with Debian's mingw-w64 (posix thread model,
# for std::thread and std::mutex).  The libraries come from the prefix that
# scripts/build-windows-deps fills; pass it as TARNTOOLS_WINDOWS_DEPS (cache
# variable or environment).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARNTOOLS_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER   ${TARNTOOLS_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNTOOLS_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER  ${TARNTOOLS_MINGW_HOST}-windres)
set(CMAKE_AR           /usr/bin/${TARNTOOLS_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${TARNTOOLS_MINGW_HOST}-ranlib CACHE FILEPATH "")

if(NOT TARNTOOLS_WINDOWS_DEPS AND DEFINED ENV{TARNTOOLS_WINDOWS_DEPS})
  set(TARNTOOLS_WINDOWS_DEPS $ENV{TARNTOOLS_WINDOWS_DEPS})
endif()
set(TARNTOOLS_WINDOWS_DEPS "${TARNTOOLS_WINDOWS_DEPS}" CACHE PATH
    "Prefix of the cross-built Windows dependencies (scripts/build-windows-deps)")
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNTOOLS_WINDOWS_DEPS)

# Libraries, headers and packages only from the dependency prefix and the
# compiler's own sysroot (zlib from libz-mingw-w64-dev lives there); programs
# such as pkg-config and Python from the build machine.
set(CMAKE_FIND_ROOT_PATH ${TARNTOOLS_WINDOWS_DEPS} /usr/${TARNTOOLS_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${TARNTOOLS_WINDOWS_DEPS}/lib/pkgconfig:/usr/${TARNTOOLS_MINGW_HOST}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The C and C++ runtimes (libgcc, libstdc++, winpthread) are linked statically
# into every DLL and program, so that they need only system DLLs and each other.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
