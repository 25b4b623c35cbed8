# The two commands of the README: `make demo` and `make test`. Both install what they need first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in `make test` (and so in CI); other targets only show them.
WERROR ?= OFF

.PHONY: all deps build test demo bench screenshots asan clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DTAVRO_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: WERROR = ON
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

demo: build
	bash scripts/demo.sh $(BUILD)

bench: build
	bash scripts/bench.sh $(BUILD)

screenshots: build
	bash scripts/screenshots.sh $(BUILD)

# The kit and coordinator tests under AddressSanitizer (payloads freed on dead handles, etc.).
asan: deps
	cmake -S . -B build-asan -G Ninja -DTAVRO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) -L asan

clean:
	rm -rf $(BUILD) build-asan
