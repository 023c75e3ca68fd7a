# Shortcuts for newcomers; the build itself is CMake (see CMakePresets.json).
.PHONY: run build test bench fuzz clean

build:
	cmake --preset release
	cmake --build --preset release

# "C.Exit the program" ends with status 1 on purpose; that is no error here.
run: build
	@./build/release/src/compound; status=$$?; [ $$status -eq 0 ] || [ $$status -eq 1 ]

test:
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev

clean:
	rm -rf build

# Figures for scripted use: speed, instructions, system calls, peak memory.
bench: build
	python3 bench/bench.py build/release/src/compound

# libFuzzer over the input model and the whole dialog, FUZZ_SECONDS each;
# new inputs go to build/fuzz/corpus, findings to build/fuzz/ (and fail).
FUZZ_SECONDS ?= 60
fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	@for target in input_model dialog; do \
	  mkdir -p build/fuzz/corpus/$$target && \
	  build/fuzz/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=512 \
	    -artifact_prefix=build/fuzz/$$target- build/fuzz/corpus/$$target fuzz/corpus/$$target || exit 1; \
	done
