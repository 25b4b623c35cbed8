# The two commands of the README: `make demo` and `make test`. Both install what they need first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in `make test` (and so in CI); other targets only show them.
WERROR ?= OFF

.PHONY: all deps build test demo docs-pictures bench soak screenshots asan tsan fuzz secrets-check package escape-matrix format clean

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

# The README's pictures (docs/): the headless demo's shots of the main stages, made smaller.
docs-pictures: build
	bash scripts/docs-pictures.sh $(BUILD)

bench: build
	bash scripts/bench.sh $(BUILD)

# A long monitored exam, sampled every 10 s (SOAK_MINUTES, default 30); fails on a leak.
soak: build
	bash scripts/soak.sh $(BUILD)

screenshots: build
	bash scripts/screenshots.sh $(BUILD)

# The whole suite under AddressSanitizer + UBSan + LeakSanitizer (suppressions: tests/sanitizers/).
asan: deps
	cmake -S . -B build-asan -G Ninja -DTAVRO_SANITIZE=address $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 900

# The threaded tests (label tsan, cmake/Tavro.cmake lists them) under ThreadSanitizer.
tsan: deps
	cmake -S . -B build-tsan -G Ninja -DTAVRO_SANITIZE=thread $(CMAKE_FLAGS)
	TSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/tsan.supp cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) --timeout 900 -L tsan

# Every fuzz target for FUZZ_SECONDS seconds (make test runs each for 2).
FUZZ_SECONDS ?= 60
fuzz: build
	FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L fuzz \
	  --timeout $$(( $(FUZZ_SECONDS) + 300 ))

# The whole suite with its temporary folders kept, searched for the simulator's secrets.
secrets-check: build
	JOBS=$(JOBS) bash scripts/secrets-check.sh $(BUILD)

# The Debian package (cmake/Package.cmake): <build>/tavro-exam-client_<version>_amd64.deb.
package: build
	cd $(BUILD) && cpack -G DEB

# The lock-down escape table once under each window manager, KDE's kwin_x11 included: its package
# pulls about 700 packages (~570 MB), so it is installed here and not by scripts/install-deps.sh
# (make test runs the table under the other managers and reports kwin as skipped).
escape-matrix: build
	@dpkg-query -W -f='$${Status}' kwin-x11 2>/dev/null | grep -q "install ok installed" || \
	  { $$( [ "$$(id -u)" -ne 0 ] && echo sudo ) apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive $$( [ "$$(id -u)" -ne 0 ] && echo sudo ) apt-get install -y -q --no-install-recommends kwin-x11; }
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L escape-matrix --timeout 600

# Rewrites every C++ source in the style of .clang-format (make test checks it).
format:
	bash scripts/format.sh

clean:
	rm -rf $(BUILD) build-asan build-tsan
