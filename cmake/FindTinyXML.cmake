# Finds TinyXML 2.x (the library whose header is tinyxml.h) and defines the
# imported target TinyXML::TinyXML. Used by the build and shipped with the CMake
# package, so that a program using the installed library finds TinyXML on its
# own machine. Looks first where pkg-config's tinyxml points, when there is one.
#
# Sets TinyXML_FOUND, TinyXML_INCLUDE_DIR, TinyXML_LIBRARY and
# TinyXML_PKG_CONFIG (true when pkg-config knows tinyxml).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_TinyXML QUIET tinyxml)
endif()
set(TinyXML_PKG_CONFIG ${PC_TinyXML_FOUND})

find_path(TinyXML_INCLUDE_DIR tinyxml.h HINTS ${PC_TinyXML_INCLUDE_DIRS})
find_library(TinyXML_LIBRARY NAMES tinyxml HINTS ${PC_TinyXML_LIBRARY_DIRS})
mark_as_advanced(TinyXML_INCLUDE_DIR TinyXML_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(TinyXML
  REQUIRED_VARS TinyXML_LIBRARY TinyXML_INCLUDE_DIR
  VERSION_VAR PC_TinyXML_VERSION)

if(TinyXML_FOUND AND NOT TARGET TinyXML::TinyXML)
  add_library(TinyXML::TinyXML UNKNOWN IMPORTED)
  set_target_properties(TinyXML::TinyXML PROPERTIES
    IMPORTED_LOCATION "${TinyXML_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TinyXML_INCLUDE_DIR}")
endif()
