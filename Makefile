# Shortcuts for newcomers; the build itself is CMake (see CMakePresets.json).
.PHONY: run build test bench lint fuzz install uninstall package clean \
  windows windows-package test-windows test-libcxx test-x87 test-platforms

# Configures only the first time (or after the presets change), so that
# make install as root, after a build as oneself, writes nothing in the build
# but its record.
build:
	@tools/setup build
	@[ build/release/build.ninja -nt CMakePresets.json ] || cmake --preset release
	cmake --build --preset release

# Installs what is missing, configures only the first time (or after the
# presets change) and builds quietly, showing the output only if that fails.
# "C.Exit the program" ends with status 1 on purpose; that is no error here.
# Nor is Ctrl-C: the calculator ends with status 130, and make, which the
# terminal interrupted too, ends with it once this recipe is done; the shell
# here outlives the interrupt to end quietly (when the calculator alone was
# interrupted, it interrupts make itself).
run:
	@tools/setup build
	@[ build/release/build.ninja -nt CMakePresets.json ] || { \
	  log=$$(cmake --preset release 2>&1) || { printf '%s\n' "$$log" >&2; exit 1; }; }
	@log=$$(cmake --build --preset release 2>&1) || { printf '%s\n' "$$log" >&2; exit 1; }
	@trap : INT; ./build/release/src/compound; status=$$?; \
	  case $$status in 0 | 1) ;; 130) kill -INT $$PPID ;; *) exit $$status ;; esac

# The tests check the release program too, so it is built first.
test: build
	@tools/setup test
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev

clean:
	rm -rf build

# Installs bin/compound, share/man/man1/compound.1 and share/doc/compound/
# under PREFIX, staged under DESTDIR if set, and records what it put there.
# make uninstall with the same DESTDIR and PREFIX removes those files, if
# unchanged since, and the folders made for them, if then empty.
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake -DBUILD_DIR=build/release -DPREFIX="$(PREFIX)" -DACTION=install -P cmake/install_record.cmake

uninstall:
	@DESTDIR="$(DESTDIR)" cmake -DBUILD_DIR=build/release -DPREFIX="$(PREFIX)" -DACTION=uninstall -P cmake/install_record.cmake

# A Debian package: build/release/compound_<version>_<arch>.deb
package: build
	@tools/setup package
	cd build/release && cpack -G DEB

# Figures for scripted use: speed, instructions, system calls, peak memory;
# beside the same program built without hardening (the plain preset), and a
# lean C program that does what it does on an empty input (bench/baseline.c):
# built as the program is, and with nothing but the C library, as a floor.
bench: build
	@tools/setup bench
	@[ build/plain/build.ninja -nt CMakePresets.json ] || cmake --preset plain > /dev/null
	@cmake --build --preset plain > /dev/null
	@cmake --build --preset release --target compound_baseline compound_baseline_lean > /dev/null
	python3 bench/bench.py build/release/src/compound --plain build/plain/src/compound \
	  --baseline build/release/bench/compound_baseline --plain-baseline build/release/bench/compound_baseline_lean

# clang-format and clang-tidy over the code, as make test runs them too.
lint:
	@tools/setup test
	cmake --preset dev
	ctest --preset dev -L lint

# libFuzzer over the input model, the whole dialog and the number
# conversions against the C library, FUZZ_SECONDS each;
# new inputs go to build/fuzz/corpus, findings to build/fuzz/ (and fail).
FUZZ_SECONDS ?= 60
fuzz:
	@tools/setup fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	@for target in input_model dialog conversions; do \
	  mkdir -p build/fuzz/corpus/$$target && \
	  build/fuzz/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -artifact_prefix=build/fuzz/$$target- build/fuzz/corpus/$$target fuzz/corpus/$$target || exit 1; \
	done

# Other platforms and C++ libraries, each in a build folder of its own, each
# checked against this machine's own program.

# build/windows/src/compound.exe, cross-built with mingw-w64: one file that
# needs no DLL beside it.
windows:
	@tools/setup windows
	cmake --preset windows
	cmake --build --preset windows

# build/windows/compound-<version>-windows-x86_64.zip: the program, the
# README, the manual page as text, the licence.
windows-package: windows
	cmake --build --preset windows --target windows_package

# The .exe under wine: the pipe sessions, random sessions against the Linux
# program byte for byte, and the keys in wine's console (in tmux).
WINE_SESSIONS ?= 60
test-windows: build windows
	@# The wine prefix made first: wine says so on standard error, which the
	@# tests check. Its server stays a few seconds after each run, for the next.
	WINEDEBUG=-all wineboot --init > /dev/null 2>&1
	python3 tests/pipe_sessions.py wine build/windows/src/compound.exe
	python3 tests/same_transcripts.py --sessions $(WINE_SESSIONS) build/release/src/compound -- wine build/windows/src/compound.exe
	python3 tests/windows_console.py --key-events build/windows/tests/windows/key_events.exe wine build/windows/src/compound.exe

# Every test, built with clang and libc++ (the C++ library of macOS and the BSDs).
test-libcxx:
	@tools/setup libcxx
	cmake --preset libcxx
	cmake --build --preset libcxx
	ctest --preset libcxx

# x87 floating point, as 32-bit x86 compilers use by default: the same bytes.
test-x87: build
	@tools/setup x87
	cmake --preset x87
	cmake --build --preset x87
	python3 tests/pipe_sessions.py build/x87/src/compound
	python3 tests/same_transcripts.py build/release/src/compound -- build/x87/src/compound

# The release program for other processors and C libraries, with warnings as
# errors, each run here under qemu (or natively) on the pipe sessions and on
# PLATFORM_SESSIONS random sessions against this machine's program, byte for
# byte; and on the one input whose cents its maths library decides
# (tests/platform_cents.py). The platforms build and run side by side, each
# one's output shown together when it is done.
PLATFORMS = s390x aarch64 armhf i386 musl
PLATFORM_SESSIONS ?= 1000
test-platforms: build
	@tools/setup platforms
	python3 tests/platform_cents.py build/release/src/compound
	@$(MAKE) --no-print-directory -j$(words $(PLATFORMS)) --output-sync=target $(PLATFORMS:%=test-platform-%)

# How each program runs here: under qemu, with the platform's own C library
# for its dynamic linker to load; i386 natively where the kernel runs 32-bit
# programs (it usually does on x86-64), through its own dynamic linker; musl
# is static.
RUN_s390x = qemu-s390x -L /usr/s390x-linux-gnu
RUN_aarch64 = qemu-aarch64 -L /usr/aarch64-linux-gnu
RUN_armhf = qemu-arm -L /usr/arm-linux-gnueabihf
RUN_i386 = $(strip $(if $(shell /usr/i686-linux-gnu/lib/ld-linux.so.2 --version 2> /dev/null), \
  /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib, \
  qemu-i386 -L /usr/i686-linux-gnu))
RUN_musl =

# Configured only the first time (or after the presets change), as build is.
test-platform-%:
	@[ build/$*/build.ninja -nt CMakePresets.json ] || cmake --preset $*
	cmake --build --preset $*
	python3 tests/pipe_sessions.py $(RUN_$*) build/$*/src/compound
	python3 tests/platform_cents.py --platform $* $(RUN_$*) build/$*/src/compound
	python3 tests/same_transcripts.py --sessions $(PLATFORM_SESSIONS) build/release/src/compound -- \
	  $(RUN_$*) build/$*/src/compound
