# CMake knows no WASI platform of its own: a module is one static program, named .wasm.
include(Platform/Generic)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
