# Shortcuts for newcomers; the build itself is CMake (see CMakePresets.json).
.PHONY: run build test bench clean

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
