# Front end over CMake. `make run` and `make test` are the two set-up commands:
# each first installs the Debian packages it lacks, through
# tools/install-build-dependencies, which holds the one list of them.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= $(if $(CI),ON,OFF)
FUZZ_SECONDS ?= 30
BENCH_REPETITIONS ?= 5
CMAKE_FLAGS = -DVANTRELO_WERROR=$(WERROR)
DEPENDENCIES = sh tools/install-build-dependencies

PREFIX ?= /usr/local

.PHONY: all build program test test-cross test-emulators test-fresh windows test-windows bench bench-build start-up-order run install uninstall package fuzz power-table elementary-tables clean

all: build

# The program alone, without the tests (nothing of theirs is looked for), in
# its own build directory.
program:
	$(DEPENDENCIES) program
	cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-run -j $(JOBS)

run: program
	./build-run/vantrelo

# Everything, the tests included.
build:
	$(DEPENDENCIES) test
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

# Every test, in a normal build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVANTRELO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Every test built with clang and libc++ (GoogleTest too, from its sources),
# the program linked statically with libc++, in its own build directory.
.PHONY: test-clang
test-clang:
	$(DEPENDENCIES) clang
	cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
		-DVANTRELO_GOOGLETEST_FROM_SOURCES=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build-clang -j $(JOBS)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS)

# The editor's keys as real key events in real terminal emulators under Xvfb.
test-emulators: build
	$(DEPENDENCIES) emulators
	tools/test-emulators build/vantrelo

# The README's set-up on a Debian of this machine's release, bootstrapped
# afresh (as root): from a clone of the committed HEAD, `make run` with a
# redirected dialogue and `make test`, with only git and make installed first.
test-fresh:
	$(DEPENDENCIES) fresh
	JOBS=$(JOBS) tools/test-fresh

# The builds for aarch64 and armhf, every test of theirs but the terminal ones
# under qemu-user, and their output compared byte for byte with this
# machine's program.
test-cross:
	$(DEPENDENCIES) cross
	tools/test-cross

# vantrelo.exe for 64-bit Windows, cross-built with MinGW-w64 and linked
# statically, in build-windows/, with its tests (run under Wine).
windows:
	$(DEPENDENCIES) windows
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build-windows -j $(JOBS)
	@ls -l build-windows/vantrelo.exe

# The Windows build's tests under Wine, and its redirected runs compared
# with this machine's program, byte for byte.
test-windows: windows
	tools/test-windows

# The conversion benchmarks, each elementary function beside the C library's
# long double one, the evaluation of the complex power beside the long-double
# one it replaced, and the start-up beside /bin/true, in a Release build. The
# ratios take the fastest of the repetitions. At the end, the ratios of the
# six functions and of the evaluation once more, side by side.
bench: bench-build
	./build-bench/bench/conversion_bench --benchmark_repetitions=$(BENCH_REPETITIONS)
	./build-bench/bench/elementary_functions_bench --benchmark_repetitions=$(BENCH_REPETITIONS) > build-bench/elementary_functions_bench.out || { cat build-bench/elementary_functions_bench.out; exit 1; }
	cat build-bench/elementary_functions_bench.out
	./build-bench/bench/complex_power_bench --benchmark_repetitions=$(BENCH_REPETITIONS) > build-bench/complex_power_bench.out || { cat build-bench/complex_power_bench.out; exit 1; }
	cat build-bench/complex_power_bench.out
	./build-bench/bench/start_up_bench
	@echo
	@echo "Side by side: each function against the C library, the evaluation against the long-double one"
	@sed -n '/^ *fast ns/,/^$$/p' build-bench/elementary_functions_bench.out
	@grep '^BM_evaluateComplexPower / ' build-bench/complex_power_bench.out

bench-build:
	$(DEPENDENCIES) bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTRELO_TESTS=OFF -DVANTRELO_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)

# cmake/start_up_order.ld, the order of the start-up's code and constants in
# the program, from traced runs of a Release and a RelWithDebInfo build, each
# with its link map (redirected and in tmux, native and under valgrind; see
# tools/make-start-up-order); relinked with that order, traced again and added
# to (merged strings move).
start-up-order:
	$(DEPENDENCIES) start-up-order
	for type in Release RelWithDebInfo; do \
		cmake -S . -B build-order-$$type -DCMAKE_BUILD_TYPE=$$type -DVANTRELO_TESTS=OFF -DVANTRELO_LINK_MAP=ON $(CMAKE_FLAGS) && \
		cmake --build build-order-$$type -j $(JOBS) --target vantrelo || exit 1; \
	done
	tools/make-start-up-order build-order-Release/vantrelo build-order-RelWithDebInfo/vantrelo > cmake/start_up_order.ld.new
	mv cmake/start_up_order.ld.new cmake/start_up_order.ld
	for type in Release RelWithDebInfo; do cmake --build build-order-$$type -j $(JOBS) --target vantrelo || exit 1; done
	tools/make-start-up-order --keep cmake/start_up_order.ld build-order-Release/vantrelo build-order-RelWithDebInfo/vantrelo \
		> cmake/start_up_order.ld.new
	mv cmake/start_up_order.ld.new cmake/start_up_order.ld

# Installs the program and its manual page into $(PREFIX), below $(DESTDIR)
# when it is given.
install: program
	DESTDIR=$(DESTDIR) cmake --install build-run --prefix $(PREFIX)

# Removes what the last `make install` put there (build-run/install_manifest.txt),
# below $(DESTDIR) when it is given (give the same one).
uninstall:
	DESTDIR=$(DESTDIR) cmake --build build-run --target uninstall

# A Debian package of a Release build, in build-package/.
package:
	$(DEPENDENCIES) package
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DVANTRELO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-package -j $(JOBS)
	cd build-package && cpack
	@ls build-package/*.deb

# Coverage-guided fuzzing of the number parse, for FUZZ_SECONDS seconds. A
# crash is reported with its source lines, through clang's llvm-symbolizer.
fuzz:
	$(DEPENDENCIES) fuzz
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELO_TESTS=OFF -DVANTRELO_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	mkdir -p build-fuzz/corpus
	symbolizer=$$(clang++ -print-prog-name=llvm-symbolizer); \
	[ -x "$$symbolizer" ] || { echo "make fuzz: clang++ finds no llvm-symbolizer (package llvm)" >&2; exit 1; }; \
	ASAN_SYMBOLIZER_PATH=$$symbolizer ./build-fuzz/tests/fuzz/parse_number_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=255 \
		build-fuzz/corpus tests/fuzz/seeds

# The two tables of powers of ten (the scaling factors and the 128-bit powers
# of the fast paths), from exact integer arithmetic.
power-table:
	$(DEPENDENCIES) program
	cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-run --target make_power_of_ten_table make_wide_power_of_ten_table
	./build-run/make_power_of_ten_table > decimal/power_of_ten_table.inc
	./build-run/make_wide_power_of_ten_table > decimal/wide_power_of_ten_table.inc

# The constants and tables of the elementary functions, from exact integer arithmetic.
elementary-tables:
	$(DEPENDENCIES) program
	cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-run --target make_elementary_tables
	./build-run/real/make_elementary_tables > real/elementary_tables.inc

clean:
	rm -rf build build-run build-sanitize build-clang build-bench build-order-* build-fuzz build-package build-cross-* build-windows
