# Building the page's program with emscripten (Debian's package, or any
# other): cmake --preset web. Emscripten's own toolchain file, found beside
# the emcc on the PATH, says the rest.
find_program(COMPOUND_EMCC emcc REQUIRED)
get_filename_component(compound_emcc "${COMPOUND_EMCC}" REALPATH)
get_filename_component(compound_emscripten "${compound_emcc}" DIRECTORY)
include("${compound_emscripten}/cmake/Modules/Platform/Emscripten.cmake")
