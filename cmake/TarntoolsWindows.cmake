# The parts of the build only the cross build to 64-bit Windows has (included
# from the top-level CMakeLists.txt when WIN32): the DLL's name, the
# dependencies' DLLs in the install tree, and the test programs run under Wine
# on the build machine.

# tarntools.dll (import library libtarntools.dll.a), as Windows programs name it.
set_target_properties(tarntools PROPERTIES PREFIX "")

# tarntools.dll loads libgd.dll at its first call into it (the first plot), not
# when it is loaded itself, so that a program that only transfers, tarntool ftp
# get for one, maps no image library. The delay-load import library names
# every function of libgd's import library (a plot uses none of its data).
set(gd_import ${TARNTOOLS_WINDOWS_DEPS}/lib/libgd.dll.a)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${gd_import})
execute_process(COMMAND ${CMAKE_DLLTOOL} --identify ${gd_import}
                OUTPUT_VARIABLE gd_dll OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_NM} --defined-only ${gd_import}
                OUTPUT_VARIABLE gd_symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_]*" gd_functions "${gd_symbols}")
list(TRANSFORM gd_functions REPLACE "^[0-9a-f]+ T " "")
list(JOIN gd_functions "\n" gd_functions)
file(WRITE ${PROJECT_BINARY_DIR}/libgd-delay.def "LIBRARY ${gd_dll}\nEXPORTS\n${gd_functions}\n")
execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${PROJECT_BINARY_DIR}/libgd-delay.def --dllname ${gd_dll}
                        --output-delaylib ${PROJECT_BINARY_DIR}/libgd-delay.a
                COMMAND_ERROR_IS_FATAL ANY)
# delayimp: the loader stub that a delay-load import calls.
target_link_libraries(tarntools PRIVATE ${PROJECT_BINARY_DIR}/libgd-delay.a delayimp)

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
