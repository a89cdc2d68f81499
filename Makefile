# Entry points. Each one installs what is missing (scripts/install-deps.sh), configures and builds.
# Every preset has a build folder of its own: default in build/, the others in build-PRESET/.
PRESET ?= default
JOBS ?= $(shell nproc)
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))
FUZZ_SECONDS ?= 20
# The builds cmake runs are makes too: no "Entering directory" lines from them.
MAKEFLAGS += --no-print-directory

.PHONY: all deps build check check-fast check-asan check-tsan demo deb bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

check: build
	ctest --preset $(PRESET) -j $(JOBS)

# The loop while working: the suite without the tests labelled slow (over 5 s each: the Debian
# package, the desktops, the 30 s call counts); `make check` runs them all.
check-fast: build
	ctest --preset $(PRESET) -j $(JOBS) -LE slow

check-asan:
	$(MAKE) check PRESET=asan

check-tsan:
	$(MAKE) check PRESET=tsan

# Only the program, its libraries and resources: no tests, no benchmarks.
demo: deps
	@echo "make demo: configuring $(BUILD_DIR)/"
	@cmake --preset $(PRESET) --log-level=WARNING >/dev/null
	@echo "make demo: building melobar, about a minute the first time"
	@cmake --build --preset $(PRESET) -j $(JOBS) --target melobar
	@bash scripts/run-demo.sh $(BUILD_DIR)

bench: build
	@bash scripts/run-bench.sh $(BUILD_DIR)

deb: build
	cd $(BUILD_DIR) && cpack -G DEB

# The libFuzzer targets (clang), each run for FUZZ_SECONDS from its seed corpus.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	@bash scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-ci build-asan build-tsan build-fuzz
