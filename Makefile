# Shortcuts for newcomers; the build itself is CMake (see CMakePresets.json).
.PHONY: run build test coverage bench lint fuzz install uninstall package clean \
  windows windows-package test-windows test-libcxx test-x87 test-platforms dist linux-static test-release \
  web test-web bench-web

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

# The whole suite, whole-program runs included, over a build that counts
# which lines and branches of src/ ran: a summary per file and in total, and
# the annotated sources in build/coverage/html/index.html. Fails below 98 % of
# the lines or 90 % of the branches. The branches counted are the program's
# own decisions: those gcc adds for exceptions, and those of lines without
# code of their own, are left out.
COVERAGE_LINES ?= 98
COVERAGE_BRANCHES ?= 90
coverage:
	@tools/setup coverage
	@[ build/coverage/build.ninja -nt CMakePresets.json ] || cmake --preset coverage
	cmake --build --preset coverage
	@find build/coverage -name '*.gcda' -delete
	ctest --preset coverage
	@mkdir -p build/coverage/html
	@gcovr --root . --object-directory build/coverage --filter 'src/' --exclude-directories 'build/coverage/CMakeFiles' -j 4 \
	  --exclude-throw-branches --exclude-unreachable-branches \
	  --html-details build/coverage/html/index.html --json-summary build/coverage/summary.json
	@python3 tests/coverage_summary.py build/coverage/summary.json $(COVERAGE_LINES) $(COVERAGE_BRANCHES)

clean:
	rm -rf build

# Installs bin/compound, share/man/man1/compound.1 and share/doc/compound/
# README.md under PREFIX, staged under DESTDIR if set, and records what it
# put there; make uninstall with the same DESTDIR and PREFIX takes it away
# again (tools/install.sh; doc/DEVELOPING.md says what both promise).
# DESTDIR, PREFIX and OVERWRITE reach it through the environment as given:
# $(value) keeps make from expanding them, and no shell reads them. Nor are
# they exported as themselves, which would expand them (a $(shell ...) in one
# would run). make install never builds, so that `sudo make install` after
# `make` writes nothing in the build but its record: a build missing or out
# of date stops it.
PREFIX ?= /usr/local
unexport DESTDIR PREFIX OVERWRITE
install uninstall: export COMPOUND_DESTDIR := $(value DESTDIR)
install uninstall: export COMPOUND_PREFIX := $(value PREFIX)
install: export COMPOUND_OVERWRITE := $(value OVERWRITE)
install:
	@[ -f build/release/build.ninja ] && [ build/release/build.ninja -nt CMakePresets.json ] \
	  && ninja -C build/release -n 2>/dev/null | grep -qx 'ninja: no work to do\.' || { \
	  echo 'make install: the build is missing or out of date: run make first (as yourself), then make install' >&2; \
	  exit 2; }
	@sh tools/install.sh install build/release

uninstall:
	@sh tools/install.sh uninstall build/release

# A Debian package: build/release/compound_<version>_<arch>.deb, and
# build/release/SHA256SUMS
package: build
	@tools/setup package
	cmake --build --preset release --target deb

# The release's sources, build/dist/compound-<version>.tar.gz, of the commit
# checked out (what git tracks, as committed), with build/dist/SHA256SUMS.
dist:
	@tools/setup build
	@cmake -DSOURCE_DIR=. -DOUTPUT_DIR=build/dist -P packaging/dist.cmake

# The Linux program for any distribution, statically linked:
# build/dist/compound-<version>-x86_64-linux.tar.gz (the program, its manual
# page, the README, the licence, their SHA256SUMS), with build/dist/SHA256SUMS.
# build/static/src/compound is the same program with its debug information.
linux-static:
	@tools/setup build
	cmake --preset linux-static
	cmake --build --preset linux-static --target linux_static_package

# The release of the commit checked out, rebuilt in a clone and in its source
# tarball (without git), at other paths, umasks and time zones: the same
# bytes from both, SHA256SUMS that check, the zip's and the static program's
# contents, the page, and the tarball's own make test. The lean C program of
# make bench is built here as make bench builds it, for the static program's
# start-up.
test-release: build
	@tools/setup test package windows bench web
	@cmake --build --preset release --target compound_baseline > /dev/null
	python3 tests/reproducible_release.py build/release/bench/compound_baseline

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
# The dialog's inputs go up to 8 KiB from the start, sessions with lines of
# thousands of bytes; libFuzzer would keep them as short as its longest seed,
# and grow them only slowly.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/setup fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	@for target in input_model dialog conversions; do \
	  longest=$$([ $$target = dialog ] && echo -max_len=8192 -len_control=0); \
	  mkdir -p build/fuzz/corpus/$$target && \
	  build/fuzz/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 $$longest \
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

# build/windows/compound-<version>-windows-x86_64.zip, and
# build/windows/SHA256SUMS: the program, README.txt, the manual page as text,
# the licence, and their SHA256SUMS, as Windows text (CRLF).
windows-package: windows
	cmake --build --preset windows --target windows_package

# The .exe under wine: the pipe sessions, random sessions against the Linux
# program byte for byte, and the keys in wine's console (in tmux).
WINE_SESSIONS ?= 60
test-windows: build windows
	cmake --build --preset windows --target key_events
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

# The page: build/web/compound.html, the program in WebAssembly and the
# terminal it runs in, one file that opens from disk or any static server
# and makes no request to any network; build/web/SHA256SUMS beside it.
# Configured only the first time (or after the presets change), as build is.
web:
	@tools/setup web
	@[ build/web/build.ninja -nt CMakePresets.json ] || cmake --preset web
	cmake --build --preset web

# The page in headless Chromium, driven over its DevTools protocol with the
# network cut: the scripted sessions typed as keys, the line editor, the end
# and starting again, a resize, and a calculation composed on a phone's
# on-screen keyboard; screenshots in build/web/. Debian's python3, which has
# Debian's websocket client (another python3 first on the PATH may not).
WEB_PYTHON ?= /usr/bin/python3
test-web: web
	@tools/setup browser
	$(WEB_PYTHON) tests/web_page.py build/web/compound.html

# The page's figures: its size, the load to the menu, and a calculation from
# Enter to its report, in headless Chromium.
bench-web: web
	@tools/setup browser
	$(WEB_PYTHON) bench/web_bench.py build/web/compound.html
