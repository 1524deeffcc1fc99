# The two commands a newcomer needs (see README.md):
#   make test   install what is missing, configure, build, run every test
#   make run    install what is missing, build, run the suite on the built-in simulated computer
#   (`make run` draws Ravlan's window where there is a display, else the text view.)
# Both use the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer), so CI and
# developers build once and run what they tested.

JOBS  ?= $(shell nproc)
BUILD ?= build/asan

SCREENSHOTS ?= docs/screenshots

.PHONY: screenshots test run deps configure build release bench tsan fuzz fuzz-build fuzz-configure fuzz-seeds format clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 300

run: build
	@scripts/run-suite $(BUILD)

# The programs' windows drawn under Xvfb and driven through `simhost ui`, as PNGs in
# docs/screenshots/ (README.md shows them).
screenshots: build
	@scripts/make-screenshots $(BUILD) $(SCREENSHOTS)

# Optimised build without sanitizers, for benchmarks.
release: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/release -j $(JOBS)

bench: release
	@scripts/run-benchmarks build/release

# The threaded tests under ThreadSanitizer.
tsan: deps
	@cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTSAN=ON >/dev/null
	@cmake --build build/tsan -j $(JOBS)
	@cd build/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 600 -L threaded

# Fuzz targets (clang, libFuzzer). Only the targets and what they link are built with clang: the
# tests are built and run by `make test`.
fuzz-configure:
	@scripts/install-deps --fuzz
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFUZZ=ON >/dev/null

# Builds the targets and runs each once over its checked-in seeds (seconds): CI runs this after
# `make test`, so a change that breaks the clang build or crashes on a seed is seen at once.
fuzz-build: fuzz-configure
	@cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	@scripts/run-fuzzers build/fuzz 0

# Writes the seeds and dictionaries again (fuzz/corpus/<target>/, fuzz/dict/, checked in) after
# a change of a target's input or of the messages.
fuzz-seeds: fuzz-configure
	@cmake --build build/fuzz -j $(JOBS) --target make_fuzz_seeds
	@build/fuzz/fuzz/make_fuzz_seeds fuzz

# Each target for FUZZ_SECONDS, starting from its seeds and what earlier runs found.
FUZZ_SECONDS ?= 60
fuzz: fuzz-configure
	@cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	@scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
