# Entry points. Each one installs what is missing (scripts/install-deps.sh), configures and builds.
PRESET ?= default
JOBS ?= $(shell nproc)

.PHONY: all deps build check check-asan check-tsan demo deb bench clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

check: build
	ctest --preset $(PRESET) -j $(JOBS)

check-asan:
	$(MAKE) check PRESET=asan

check-tsan:
	$(MAKE) check PRESET=tsan

demo: build
	@bash scripts/run-demo.sh build

bench: build
	@bash scripts/run-bench.sh build

deb: build
	cd build && cpack -G DEB

clean:
	rm -rf build build-asan build-tsan
