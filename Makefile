# Wraps CMake: `make demo` and `make test` are the two commands of the README.
JOBS   ?= $(shell nproc)
CMAKE  ?= cmake
GEN    := -G Ninja
CTEST  := ctest --output-on-failure -j $(JOBS) --timeout 600
# The test builds treat warnings as errors. `make build` and `make demo` keep
# what the build folder was configured with (off in a fresh one).
TEST_FLAGS := -DTARNTOOLS_WERROR=ON

.PHONY: all deps build demo test test-normal test-asan test-fuzz test-tsan bench package clean

all: build

deps:
	@scripts/install-deps

build: deps
	$(CMAKE) -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(BUILD_FLAGS)
	$(CMAKE) --build build -j $(JOBS)

demo: build
	./build/tarntool demo

test: test-normal test-asan test-fuzz test-tsan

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

# The undo container is the library's one shared lock: its tests run under
# ThreadSanitizer as well.
test-tsan: deps
	$(CMAKE) -S . -B build-tsan $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNTOOLS_TSAN=ON $(TEST_FLAGS)
	$(CMAKE) --build build-tsan -j $(JOBS) --target test_undo
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(CTEST) -L undo

bench: deps
	$(CMAKE) -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DTARNTOOLS_BENCH=ON -DTARNTOOLS_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)
	for b in build-bench/bench/bench_*; do "$$b" || exit 1; done
	for s in bench/*.sh; do bash "$$s" build-bench/tarntool || exit 1; done

package: build
	$(CMAKE) --build build --target package

clean:
	rm -rf build build-asan build-fuzz build-tsan build-bench
