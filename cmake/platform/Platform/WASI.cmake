# CMake before 3.31 knows no WASI platform of its own; a module is one static program.
# (The name .wasm is given in CMakeLists.txt, as CMake's own WASI platform, where there is one, comes first.)
include(Platform/Generic)
