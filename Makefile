# Thin front over CMake. BUILD selects the build folder (default build/).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure demo test bench soak fuzz dist planner clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@BUILD=$(BUILD) scripts/install-deps.sh

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release

demo: all
	@BUILD=$(BUILD) scripts/demo.sh

test: all
	@BUILD=$(BUILD) scripts/test.sh

bench: all
	@BUILD=$(BUILD) scripts/bench.sh

# The 10,000-frame soak alone: reference counts and memory over a long run.
soak: all
	@BUILD=$(BUILD) BENCH=soak scripts/bench.sh

fuzz: deps configure
	@BUILD=$(BUILD) scripts/fuzz.sh $(FUZZ_SECONDS)

# The rig planner alone: build/wraparc-planner/, a page to open from disk.
planner: configure
	cmake --build $(BUILD) --target planner

# The release package, build/dist/Wraparc-<version>.zip.
dist: all
	cmake --build $(BUILD) --target dist

clean:
	rm -rf $(BUILD)
