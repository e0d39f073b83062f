# Wraps CMake: `make demo` and `make test` are the two commands of the README.
JOBS   ?= $(shell nproc)
CMAKE  ?= cmake
GEN    := -G Ninja
CTEST  := ctest --output-on-failure -j $(JOBS) --timeout 600
# The test builds treat warnings as errors. `make build` and `make demo` keep
# what the build folder was configured with (off in a fresh one).
TEST_FLAGS := -DTARNTOOLS_WERROR=ON

.PHONY: all deps build demo test test-normal test-asan test-fuzz test-tsan windows test-windows lint bench package clean

# The Windows build's dependencies, cross-built once into a cache outside the tree.
WINDOWS_DEPS_CACHE ?= $(if $(XDG_CACHE_HOME),$(XDG_CACHE_HOME),$(HOME)/.cache)/tarntools/windows-deps

all: build

deps:
	@scripts/install-deps

build: deps
	$(CMAKE) -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(BUILD_FLAGS)
	$(CMAKE) --build build -j $(JOBS)

demo: build
	./build/tarntool demo

test: test-normal lint test-asan test-fuzz test-tsan test-windows

test-normal: BUILD_FLAGS = $(TEST_FLAGS)
test-normal: build
	cd build && $(CTEST)

test-asan: deps
	$(CMAKE) -S . -B build-asan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DTARNTOOLS_SANITIZE=ON $(TEST_FLAGS)
	$(CMAKE) --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(CTEST)

test-fuzz: deps
	CXX=clang++ $(CMAKE) -S . -B build-fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNTOOLS_FUZZ=ON $(TEST_FLAGS)
	$(CMAKE) --build build-fuzz -j $(JOBS)
	cd build-fuzz && $(CTEST) -L fuzz

# Under ThreadSanitizer: the undo container (the library's one shared lock),
# and the FTP and tool tests, whose rate limit is shared by clients and whose
# tool runs a mirror's and a segmented download's sessions on threads (the
# tool the tests start is the instrumented one).
test-tsan: deps
	$(CMAKE) -S . -B build-tsan $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNTOOLS_TSAN=ON $(TEST_FLAGS)
	$(CMAKE) --build build-tsan -j $(JOBS) --target test_undo test_ftp test_tool tarntool tarntool-manual
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(CTEST) -L 'undo|ftp|tool'

# 64-bit Windows with mingw-w64: tarntools.dll, tarntool.exe, the test programs
# and an install tree in build-windows/.  Its tests run under Wine, in a Wine
# prefix of their own inside build-windows, whose wineserver stops at the end;
# the Linux build's outputs (build/) are the reference of the byte comparison.
windows: deps
	JOBS=$(JOBS) scripts/build-windows-deps $(WINDOWS_DEPS_CACHE)
	$(CMAKE) -S . -B build-windows $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TEST_FLAGS) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DTARNTOOLS_WINDOWS_DEPS=$(WINDOWS_DEPS_CACHE)/current \
	  -DTARNTOOLS_LINUX_BUILD=$(CURDIR)/build \
	  -DCMAKE_INSTALL_PREFIX=$(CURDIR)/build-windows/install
	$(CMAKE) --build build-windows -j $(JOBS)
	$(CMAKE) --install build-windows >/dev/null

# Wine's own services inherit the standard error of the program that starts
# them, so a test that was the first Wine program of a session seemed to hang
# after it had passed ("[  PASSED  ] 1 test." and then 300 s until the
# time-out, in both cold runs on 2 cores): the services are started before
# the tests (scripts/wine-run --prepare). A test that fails or times out under
# Wine still runs once more, one that fails twice fails, and the first failure
# stays in the log; the run ends by naming every test that passed only when
# run again (scripts/wine-reruns), so that a flake cannot hide.
test-windows: windows build
	scripts/wine-run $(CURDIR)/build-windows - --prepare
	cd build-windows && $(CTEST) --repeat until-pass:2 --output-log wine-tests.log; status=$$?; \
	  WINEPREFIX=$(CURDIR)/build-windows/wineprefix wineserver -k 2>/dev/null; \
	  $(CURDIR)/scripts/wine-reruns wine-tests.log; exit $$status

# clang-tidy-14 with the checks of .clang-tidy over the library's and the tool's
# sources, from build/'s compile database; any finding fails.
lint: build
	run-clang-tidy-14 -p build -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option '$(CURDIR)/(src|tools)/'

bench: deps
	@scripts/install-deps --bench
	$(CMAKE) -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DTARNTOOLS_BENCH=ON -DTARNTOOLS_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)
	for b in build-bench/bench/bench_*; do "$$b" || exit 1; done
	for s in bench/*.sh; do bash "$$s" build-bench/tarntool || exit 1; done

package: build
	$(CMAKE) --build build --target package

clean:
	rm -rf build build-asan build-fuzz build-tsan build-bench build-windows
