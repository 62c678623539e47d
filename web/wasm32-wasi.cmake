# Cross-building for wasm32-wasi with Debian's clang 16, libc++ and wasi-libc.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)

set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Debian puts libc++ 16 for wasm32 under LLVM's own tree; the one in the
# sysroot is older and has no <expected>.
set(libcxx /usr/lib/llvm-16/include/wasm32-wasi/c++/v1)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${libcxx} -fno-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L/usr/lib/llvm-16/lib/wasm32-wasi")

# Link without the compile flags: with an optimisation level, clang runs
# binaryen's wasm-opt when it is installed, and that rejects sign-ext.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> --target=wasm32-wasi --sysroot=/usr <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
