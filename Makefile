# Thin front end: every target first makes sure the Debian packages are there.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# What the sanitizer tree runs: every test. Should the run outgrow CI's
# time, SANITIZE_TESTS="-L sanitize" keeps the tests labelled "sanitize"
# (outside input and whole programs).
SANITIZE_TESTS ?=

.PHONY: deps build demo check check-sanitize clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	scripts/demo $(BUILD)/bin

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A second tree with AddressSanitizer and UBSan; any report fails its test
# (the programs the tests start are built with the sanitizers as well).
check-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORELL_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) $(SANITIZE_TESTS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
