# The parts of the build only the cross build to 64-bit Windows has (included
# from the top-level CMakeLists.txt when WIN32): the DLL's name, the
# dependencies' DLLs in the install tree, and the test programs run under Wine
# on the build machine.

# tarntools.dll (import library libtarntools.dll.a), as Windows programs name it.
set_target_properties(tarntools PROPERTIES PREFIX "")

# The dependencies' DLLs (libgd, TinyXML, OpenSSL) go beside the programs.
if(TARNTOOLS_INSTALL)
  file(GLOB TARNTOOLS_DEPENDENCY_DLLS ${TARNTOOLS_WINDOWS_DEPS}/bin/*.dll)
  install(FILES ${TARNTOOLS_DEPENDENCY_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(CMAKE_CROSSCOMPILING)
  # Test programs run under Wine, in a Wine prefix inside the build folder
  # (scripts/wine-run); the tests are listed when CTest runs, not at build time.
  set(TARNTOOLS_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR} ${TARNTOOLS_WINDOWS_DEPS})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNTOOLS_WINE_RUN})
  if(TARGET tarntool)
    set_target_properties(tarntool PROPERTIES CROSSCOMPILING_EMULATOR "${TARNTOOLS_WINE_RUN}")
  endif()
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  # The test programs name the tree's fixtures as Wine shows them (drive Z:),
  # and run tarntool through the Linux shell (tests/support/TestSupport.h).
  set(TARNTOOLS_TEST_SOURCE_DRIVE "Z:")
  list(JOIN TARNTOOLS_WINE_RUN " " wine_run_words)
  set(TARNTOOLS_TEST_TARNTOOL "${wine_run_words} $<TARGET_FILE:tarntool>")
endif()

# Tests that compile but need what only the Linux side has, left out of the
# listing by name (README.md lists them with the same reasons).
set(TARNTOOLS_GTEST_NOT_ON_WINDOWS
  # tarntool demo without --server starts its own pyftpdlib, a Linux program
  # that a Windows program cannot start (DemoServerTest.* runs the demo
  # against a pyftpdlib the test starts on the Linux side). The backslash
  # refusal is the POSIX rule; on Windows a backslash is the separator.
  DemoTest.* DemoCommandTest.WorksUnderAGermanLocale
  DemoCommandTest.OutputFolderWithABackslashIsRefusedBeforeAnythingIsWritten
  # The manual page and the bash completion belong to the Linux install; the
  # completion test's own script gets the fixture's Windows name.
  Manual.IsInstalledGzippedAndRendersWithoutWarnings Completion.CompletesEveryCommandSubcommandAndOption)
