# Thin front end: every target first makes sure the Debian packages are there
# (offline once they are). Only the tests need the network beyond that, for
# their real photos (test-photos), which they fetch before anything is built.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# The plain tree's build type, and its debug information: full for a
# debugger, lines (enough for backtraces) where nothing reads more; CI
# builds with lines. Every target that configures the tree passes both, so
# a tree made with others is made again with these.
BUILD_TYPE ?= RelWithDebInfo
DEBUG_INFO ?= full
# What the sanitizer tree runs: every test. Should the run outgrow CI's
# time, SANITIZE_TESTS="-L sanitize" keeps the tests labelled "sanitize"
# (outside input and whole programs).
SANITIZE_TESTS ?=

.PHONY: deps test-photos configure programs build demo check build-sanitize check-sanitize clean

deps:
	scripts/install-deps

# The real photos of the tests, checked against their recorded checksums
# (scripts/test-photos.list); fetches only those missing or different.
test-photos:
	scripts/fetch-test-photos

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVANTORELL_DEBUG_INFO=$(DEBUG_INFO)

# The suite's programs and the program folder: what the demo runs.
programs: configure
	cmake --build $(BUILD) -j $(JOBS)

# Everything: the programs, the test programs and the benchmarks.
build: configure
	cmake --build $(BUILD) -j $(JOBS) --target all vantorell_tests benchmarks

DEMO_OUTPUT ?= demo-output

demo: programs
	scripts/demo $(BUILD)/bin $(DEMO_OUTPUT)

# The photos come first, so that a machine without them stops at once
# rather than after the build.
check: test-photos
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A second tree with AddressSanitizer, LeakSanitizer and UBSan; any report
# fails its test (the programs the tests start, and the tools the build
# runs, are built with the sanitizers as well). Leaks inside the system
# libraries are suppressed, each for a stated reason, in
# tests/sanitizer/leaks.supp.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/leaks.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

build-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORELL_SANITIZE=ON
	$(SANITIZER_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target all vantorell_tests

check-sanitize: test-photos
	$(MAKE) build-sanitize
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) $(SANITIZE_TESTS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
