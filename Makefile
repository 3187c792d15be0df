# Front end over CMake. `make test` and `make run` are the two set-up commands.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= $(if $(CI),ON,OFF)
FUZZ_SECONDS ?= 30
CMAKE_FLAGS = -DVANTRELO_WERROR=$(WERROR)

PREFIX ?= /usr/local

.PHONY: all build test bench bench-build run install package fuzz power-table clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

# Every test, in a normal build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVANTRELO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

bench: bench-build
	./build-bench/bench/conversion_bench

bench-build:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVANTRELO_TESTS=OFF -DVANTRELO_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)

run: build
	@test -x build/vantrelo || { echo "build/vantrelo is not part of this build yet" >&2; exit 1; }
	./build/vantrelo

# Installs into $(PREFIX), below $(DESTDIR) when it is given.
install: build
	DESTDIR=$(DESTDIR) cmake --install build --prefix $(PREFIX)

# A Debian package of a Release build, in build-package/.
package:
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DVANTRELO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-package -j $(JOBS)
	cd build-package && cpack
	@ls build-package/*.deb

# Coverage-guided fuzzing of the number parse, for FUZZ_SECONDS seconds.
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELO_TESTS=OFF -DVANTRELO_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	mkdir -p build-fuzz/corpus
	./build-fuzz/tests/fuzz/parse_number_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=255 \
		build-fuzz/corpus tests/fuzz/seeds

# The two tables of powers of ten, from exact integer arithmetic.
power-table:
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build --target make_power_of_ten_table make_wide_power_of_ten_table
	./build/make_power_of_ten_table > number/power_of_ten_table.inc
	./build/make_wide_power_of_ten_table > number/wide_power_of_ten_table.inc

clean:
	rm -rf build build-sanitize build-bench build-fuzz build-package
