# Cross-builds tx8conv for 32-bit Windows with MinGW-w64 on Debian: statically linked
# executables that need no DLL beside them, run under Wine for the tests.
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The -posix compilers: the default ones use the win32 thread model, without std::mutex.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Doubles in SSE registers, as on x86-64: the x87 unit's excess precision would round some
# values differently and change the numbers written into a program.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# No Qt for Windows: ui/win32 is the dialog program there.
set(TX8CONV_BUILD_GUI OFF CACHE BOOL "Build the Qt dialog program")
# Header-only packages of the build machine, seen through a folder of their own so that
# the build machine's system headers stay out of the Windows build.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/cross-packages)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/cross-packages)
set(RapidJSON_DIR ${CMAKE_CURRENT_LIST_DIR}/cross-packages)
