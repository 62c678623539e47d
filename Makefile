# The commands of the README. Each one first installs whatever Debian
# packages are missing, so they work on a fresh machine.

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := parse_leading_number parse_number_text format_general evaluate_grading class_list csv_rows csv_scanner

.PHONY: all deps configure build test test-asan run bench bench-startup bench-class-list bench-huge-inputs fuzz package clean

all: build

deps:
	@./scripts/install-deps

# Built with Debian's flags, hardening on (stack protector, fortified
# functions, read-only relocations bound at start), as the package ships.
configure: deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CXX_FLAGS=$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)"

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test of the release build, then the engine's tests once more built
# with AddressSanitizer and UndefinedBehaviorSanitizer.
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTAVO_SANITIZE=address,undefined -DKESTAVO_BUILD_UI=OFF -DKESTAVO_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# Only with a display to show the window on, and then only the program is built.
run:
	@./scripts/has-display
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kestavo
	$(BUILD_DIR)/qt/kestavo

# Repetitions interleaved at random, so that each figure and the one it is
# compared with see the same machine.
bench: build
	$(BUILD_DIR)/bench/engine_bench --benchmark_enable_random_interleaving=true \
	  --benchmark_repetitions=12 --benchmark_report_aggregates_only=true
	$(MAKE) --no-print-directory bench-startup
	$(MAKE) --no-print-directory bench-class-list
	$(MAKE) --no-print-directory bench-huge-inputs

# The window's start beside a minimal Qt program, under Xvfb.
bench-startup: build
	python3 bench/startup/measure_startup.py $(abspath $(BUILD_DIR))/qt/kestavo \
	  $(abspath $(BUILD_DIR))/bench/minimal_window 51

# kestavo-grade on 10^6 and 10^7 rows beside the I/O floor, and beside Miller and Python.
bench-class-list: build
	python3 bench/class_list/measure.py $(abspath $(BUILD_DIR))/classlist/kestavo-grade \
	  $(abspath $(BUILD_DIR))/bench/io_floor $(abspath $(BUILD_DIR))/bench/peak_memory 7

# kestavo-grade on inputs that are huge or never end: seconds and peak memory.
bench-huge-inputs: build
	python3 bench/class_list/huge_inputs.py $(abspath $(BUILD_DIR))/classlist/kestavo-grade 5

# A .deb of the program; dpkg-shlibdeps fills in its dependencies.
package: build
	cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/*.deb

# Coverage-guided fuzzing with libFuzzer, seeded from the committed corpus;
# new finds stay in the build tree.
fuzz: deps
	CXX=clang++-16 cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAVO_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t && cp -n fuzz/corpus/$$t/* $(FUZZ_DIR)/corpus/$$t/ ; \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  ( cd $(FUZZ_DIR) && ./fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=4096 corpus/$$t ) || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
