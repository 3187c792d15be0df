# Front end over CMake. Plain `make` builds the program; `make run` and
# `make test` are the two set-up commands. Each target first installs the
# Debian packages that it needs and that are missing (its group in
# tools/install-build-dependencies, which holds the one list of them), and
# configures, builds and tests through the presets of CMakePresets.json, which
# hold the one definition of each configuration.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= $(if $(CI),ON,OFF)
FUZZ_SECONDS ?= 30
BENCH_REPETITIONS ?= 5
CMAKE_FLAGS = -DVANTRELO_WERROR=$(WERROR)
DEPENDENCIES = sh tools/install-build-dependencies

PREFIX ?= /usr/local
# The installation's paths reach the recipes through the environment, so that
# blanks and quotes in them stay part of them.
export DESTDIR PREFIX

.PHONY: all build program release test test-clang test-cross test-emulators test-fresh test-same-bytes windows windows-zip test-windows bench bench-build start-up-order run install uninstall package fuzz power-table elementary-tables clean

all: program

# configure_and_build PRESET: configures and builds one preset's build directory.
configure_and_build = cmake --preset $(1) $(CMAKE_FLAGS) && cmake --build --preset $(1) -j $(JOBS)

# The program alone, without the tests (nothing of theirs is looked for), in
# build-run/.
program:
	$(DEPENDENCIES) program
	$(call configure_and_build,program)

run: program
	./build-run/vantrelo

# Everything, the tests included, in build/.
build:
	$(DEPENDENCIES) test
	$(call configure_and_build,test)

# Every test, in a normal build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/).
test: build
	ctest --preset test -j $(JOBS)
	$(call configure_and_build,sanitize)
	ctest --preset sanitize -j $(JOBS)

# Every test built with clang and libc++ (GoogleTest too, from its sources),
# the program linked statically with libc++, in build-clang/.
test-clang:
	$(DEPENDENCIES) clang
	$(call configure_and_build,clang)
	ctest --preset clang -j $(JOBS)

# The editor's keys as real key events in real terminal emulators under Xvfb,
# with the program of `make program` (no test is built for them).
test-emulators: program
	$(DEPENDENCIES) emulators
	tools/test-emulators build-run/vantrelo

# The README's set-up on a Debian of this machine's release, bootstrapped
# afresh (as root): from a clone of the committed HEAD, `make run` with a
# redirected dialogue and `make test`, with only git and make installed first.
test-fresh:
	$(DEPENDENCIES) fresh
	JOBS=$(JOBS) tools/test-fresh

# The builds for aarch64, armhf, i686, riscv64, s390x, ppc64el and mips64el,
# the tests of those in CROSS_TESTS (all, none, or a list such as
# aarch64,armhf) under qemu-user but the terminal ones, and every target's
# output compared byte for byte with this machine's program.
CROSS_TESTS ?= all
test-cross:
	$(DEPENDENCIES) cross
	tools/test-cross --jobs $(JOBS) --tests $(CROSS_TESTS)

# vantrelo.exe for 64-bit Windows, cross-built with MinGW-w64 and linked
# statically, in build-windows/, with its tests (run under Wine).
windows:
	$(DEPENDENCIES) windows
	$(call configure_and_build,windows)
	@ls -l build-windows/vantrelo.exe

# The archive a Windows user downloads, build-windows/vantrelo-VERSION-win64.zip
# (part of `make windows`): vantrelo.exe, the README and the licence as text
# with CR LF line ends, dated by the last commit unless SOURCE_DATE_EPOCH is given.
windows-zip:
	SOURCE_DATE_EPOCH=$${SOURCE_DATE_EPOCH:-$$(git log -1 --format=%ct 2>/dev/null)} $(MAKE) windows
	@ls -l build-windows/vantrelo-*-win64.zip

# The Windows build's tests under Wine, and its redirected runs compared
# with this machine's program, byte for byte.
test-windows: windows
	tools/test-windows

# What a user meets, in a Release build (build-bench/): each elementary
# function's evaluation, typical and worst time, and a whole run, redirected
# and at a terminal, beside /bin/true and an empty static program. Each
# output is kept in build-bench/ and shown; at the end the whole run's ratios
# and goals once more.
run_bench = ./build-bench/bench/$(1) $(2) > build-bench/$(1).out || { status=$$?; cat build-bench/$(1).out; exit $$status; }; \
	cat build-bench/$(1).out
bench: bench-build
	$(call run_bench,elementary_functions_bench,--benchmark_repetitions=$(BENCH_REPETITIONS))
	$(call run_bench,start_up_bench)
	@echo
	@echo "Summary: each function beside the C library's, a whole run beside /bin/true and the empty program"
	@sed -n '/^ *typical/,/^$$/p' build-bench/elementary_functions_bench.out
	@sed -n '/PROGRAM \/ \/bin\/true/,/^$$/p; /^Goals/p' build-bench/start_up_bench.out

bench-build:
	$(DEPENDENCIES) bench
	$(call configure_and_build,bench)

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

# The Release program of `make install` and of the package, in build-package/.
release:
	$(DEPENDENCIES) program
	$(call configure_and_build,package)

# The build that `make install` installs from and `make uninstall` removes
# again: build-package/, made first (a test gives its own build instead).
INSTALL_FROM ?= build-package

# install_paths: DESTDIR made absolute (a relative one is taken from this
# folder, whichever folder cmake works in, its `..` resolved so that messages
# name the folder itself), and PREFIX.
install_paths = case $$DESTDIR in ''|/*) ;; *) DESTDIR=$$(realpath -m -s -- "$$PWD/$$DESTDIR") ;; esac; export DESTDIR

# Installs the stripped program, its manual page, copyright and changelog into
# $(PREFIX), below $(DESTDIR) when it is given.
install: $(if $(filter build-package,$(INSTALL_FROM)),release)
	$(install_paths); cmake --install "$(INSTALL_FROM)" --prefix "$$PREFIX" --strip

# Removes what the last `make install` put there ($(INSTALL_FROM)/install_manifest.txt)
# and the folders it made, below $(DESTDIR) when it is given (give the same
# one); fails when a file it installed is not there.
# (MAKEFLAGS emptied: it would hand the make below DESTDIR as given.)
uninstall:
	$(install_paths); MAKEFLAGS= cmake --build "$(INSTALL_FROM)" --target uninstall

# A Debian package of the Release build, in build-package/. The files in it
# carry the time of the last commit unless SOURCE_DATE_EPOCH is given, and
# the modes of umask 022 whatever the caller's (CPack takes the archive's
# members' modes from its files), so that the same sources give the same
# package.
package:
	$(DEPENDENCIES) package
	$(call configure_and_build,package)
	cd build-package && umask 022 && SOURCE_DATE_EPOCH=$${SOURCE_DATE_EPOCH:-$$(git log -1 --format=%ct 2>/dev/null)} cpack
	@ls build-package/*.deb

# The programs of `make run` and `make package` and the package, built in two
# clones of the committed HEAD, in two folders, at two times and under two
# umasks, compared byte for byte.
test-same-bytes:
	$(DEPENDENCIES) package
	JOBS=$(JOBS) tools/test-same-bytes

# Coverage-guided fuzzing of the number parse, for FUZZ_SECONDS seconds. A
# crash is reported with its source lines, through clang's llvm-symbolizer.
fuzz:
	$(DEPENDENCIES) fuzz
	$(call configure_and_build,fuzz)
	mkdir -p build-fuzz/corpus
	symbolizer=$$(clang++ -print-prog-name=llvm-symbolizer); \
	[ -x "$$symbolizer" ] || { echo "make fuzz: clang++ finds no llvm-symbolizer (package llvm)" >&2; exit 1; }; \
	ASAN_SYMBOLIZER_PATH=$$symbolizer ./build-fuzz/tests/fuzz/parse_number_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=255 \
		build-fuzz/corpus tests/fuzz/seeds

# generate GENERATOR TABLE: builds the generator in build-run/ and writes its
# table through a temporary file and a rename, so that a generator that fails
# leaves the committed table as it was, never cut short.
generate = cmake --preset program $(CMAKE_FLAGS) && \
	cmake --build --preset program -j $(JOBS) --target $(notdir $(1)) && \
	./build-run/$(1) > $(2).new && mv $(2).new $(2) || { status=$$?; rm -f $(2).new; exit $$status; }

# The table of powers of ten that the decimal conversions scale by, from
# exact integer arithmetic.
power-table:
	$(DEPENDENCIES) program
	$(call generate,make_power_of_ten_table,decimal/power_of_ten_table.inc)

# The constants and tables of the elementary functions, from exact integer arithmetic.
elementary-tables:
	$(DEPENDENCIES) program
	$(call generate,real/make_elementary_tables,real/elementary_tables.inc)

clean:
	rm -rf build build-run build-sanitize build-clang build-bench build-order-* build-fuzz build-package build-cross-* build-windows
