# The commands of the README. Each one first installs whatever Debian
# packages are missing, so they work on a fresh machine.

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
WASM_DIR  ?= build-wasm
WIN_DIR   ?= build-windows
FUZZ_DIR  ?= build-fuzz
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The tests that drive real desktops (an X server, a screen reader, a browser)
# wait on timings that a loaded machine can stretch: a test that fails is
# run once more before it counts as failed, and its first failure is shown.
CTEST_FLAGS ?= --repeat until-pass:2
FUZZ_TARGETS := parse_leading_number parse_number_text decimal_reader format_general evaluate_grading \
                class_list csv_rows csv_scanner xlsx_reader ods_reader workbook_copy scale_file

.PHONY: all deps configure build wasm web bench-web test test-asan test-wasm test-differential configure-windows \
        build-windows test-windows windows run bench bench-startup bench-class-list \
        bench-class-list-view bench-huge-inputs bench-gradebooks fuzz package clean

all: build

deps:
	@./scripts/install-deps

# Built with Debian's flags, hardening on (stack protector, fortified
# functions, read-only relocations bound at start), as the package ships.
configure: deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CXX_FLAGS=$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)" \
	  "-DCMAKE_MODULE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)"

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The engine, the page's module and the class-list library with its tests
# for wasm32-wasi (clang 16, libc++), in a tree of their own; the
# workbooks' C libraries are built from Debian's source packages once per
# tree. The Linux kestavo-grade is what the library's outputs are compared with.
wasm: deps
	cmake -S web -B $(WASM_DIR) -DCMAKE_TOOLCHAIN_FILE=$(abspath web/wasm32-wasi.cmake) \
	  -DKESTAVO_LIBRARY_JOBS=$(JOBS) -DKESTAVO_LINUX_GRADE=$(abspath $(BUILD_DIR))/classlist/kestavo-grade
	cmake --build $(WASM_DIR) -j $(JOBS)

# The page in its two forms: build/web/kestavo.html, one file that works
# from disk, and build/web/kestavo/, a folder for a web server that installs
# as an app and starts offline.
web: build wasm
	$(BUILD_DIR)/web/generator/page_generator $(BUILD_DIR)/web/page.template.html
	/usr/bin/python3 web/assemble_page.py --generated $(BUILD_DIR)/web/page.template.html \
	  --style web/page/page.css --script web/page/view.js --module $(WASM_DIR)/kestavo_page.wasm \
	  --script web/page/memory_files.js --script web/page/class_list.js \
	  --list-module $(WASM_DIR)/kestavo_list.wasm --class-list web/page/class_list.html \
	  --assets assets --file $(BUILD_DIR)/web/kestavo.html --folder $(BUILD_DIR)/web/kestavo
	@ls -l $(BUILD_DIR)/web/kestavo.html $(BUILD_DIR)/web/kestavo

# The page's size, and its start in Chromium beside a blank page with one label;
# its class-list view opening 10^5 rows.
bench-web: web
	/usr/bin/python3 bench/web/measure_page.py $(abspath $(BUILD_DIR))/web/kestavo.html 31
	/usr/bin/python3 bench/web/measure_list.py $(abspath $(BUILD_DIR))/web/kestavo.html 5

# Every test of the release build, the engine's tests and the class-list
# library's under Node's WASI, then the engine's tests once more built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows tests
# under wine.
test: build web
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) $(CTEST_FLAGS)
	$(MAKE) --no-print-directory test-wasm
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-windows

# The integer path of plain decimals beside the engine's double steps on
# 1.4 x 10^9 requests (make test runs 1.4 x 10^7).
test-differential: build
	KESTAVO_DIFFERENTIAL_REQUESTS=100000000 $(BUILD_DIR)/tests/plain_percentage_test

test-wasm: configure wasm
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kestavo-grade kestavo-workbooks
	ctest --test-dir $(WASM_DIR) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTAVO_SANITIZE=address,undefined -DKESTAVO_BUILD_UI=OFF -DKESTAVO_BUILD_BENCH=OFF \
	  -DKESTAVO_BUILD_POSTGRESQL=OFF -DKESTAVO_BUILD_PYTHON=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# The Windows programs, cross-built with MinGW-w64 and tested under wine.
# The pictures are baked by the tool of the Linux build, and the Linux
# kestavo-grade is what the .exe's outputs are compared with. The workbooks'
# C libraries are built from Debian's source packages once per build tree.
configure-windows: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target bake_picture kestavo-grade kestavo-workbooks
	cmake -S . -B $(WIN_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DKESTAVO_BUILD_UI=OFF -DKESTAVO_BUILD_BENCH=OFF \
	  -DKESTAVO_BUILD_CLASSLIST=ON -DKESTAVO_LIBRARY_JOBS=$(JOBS) \
	  -DKESTAVO_BAKE_PICTURE=$(abspath $(BUILD_DIR))/assets/bake_picture \
	  -DKESTAVO_LINUX_GRADE=$(abspath $(BUILD_DIR))/classlist/kestavo-grade

build-windows: configure-windows
	cmake --build $(WIN_DIR) -j $(JOBS)

test-windows: build-windows
	ctest --test-dir $(WIN_DIR) --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# The Windows installer and the portable zip.
windows: build-windows
	@ls $(WIN_DIR)/kestavo-*-setup.exe $(WIN_DIR)/kestavo-*-windows.zip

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
	$(MAKE) --no-print-directory bench-class-list-view
	$(MAKE) --no-print-directory bench-huge-inputs
	$(MAKE) --no-print-directory bench-web
	$(MAKE) --no-print-directory bench-gradebooks

# The window's start beside a minimal Qt program, under Xvfb.
bench-startup: build
	python3 bench/startup/measure_startup.py $(abspath $(BUILD_DIR))/qt/kestavo \
	  $(abspath $(BUILD_DIR))/bench/minimal_window 51

# kestavo-grade on 10^6 and 10^7 rows beside the I/O floor, and beside Miller
# and Python; then 10^5 rows read from and written to workbooks, beside the
# same as CSV and their sheets unzipped; then the CSV scanner, in both its
# forms, beside the floor's finding of row ends.
bench-class-list: build
	python3 bench/class_list/measure.py $(abspath $(BUILD_DIR))/classlist/kestavo-grade \
	  $(abspath $(BUILD_DIR))/bench/io_floor $(abspath $(BUILD_DIR))/bench/peak_memory 7
	/usr/bin/python3 bench/class_list/measure_workbook.py $(abspath $(BUILD_DIR))/classlist/kestavo-grade 5
	$(BUILD_DIR)/bench/scanner_floor
	$(BUILD_DIR)/bench/scanner_floor_portable

# The window's class-list view opening 10^5 rows as CSV, .xlsx and .ods:
# seconds until graded, the longest step, the memory kept beside the file.
bench-class-list-view: build
	/usr/bin/python3 bench/listview/measure.py $(abspath $(BUILD_DIR))/bench/open_list \
	  $(abspath $(BUILD_DIR))/bench/open_window 5

# kestavo-grade on inputs that are huge or never end: seconds and peak memory.
bench-huge-inputs: build
	python3 bench/class_list/huge_inputs.py $(abspath $(BUILD_DIR))/classlist/kestavo-grade 5

# kestavo.grade in PostgreSQL over 10^6 rows beside the CASE in SQL and a
# cast alone, on one process and on 4 workers; kestavo.grade_many beside
# pandas' pd.cut.
bench-gradebooks: build
	/usr/bin/python3 bench/gradebooks/measure_postgresql.py $(abspath .) \
	  $(abspath $(BUILD_DIR))/postgresql/kestavo.so 7
	PYTHONPATH=$(abspath $(BUILD_DIR))/python /usr/bin/python3 bench/gradebooks/measure_python.py 7

# The .debs of the programs, the PostgreSQL extension and the Python module;
# dpkg-shlibdeps fills in their dependencies.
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
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(WASM_DIR) $(WIN_DIR)
