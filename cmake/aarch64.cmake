# Cross-compiling for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu;
# programs built this way run under qemu-aarch64, CMake's emulator for
# tests and test discovery.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# Libraries and packages come from the target's root, and from
# KNAPSACK_TARGET_PREFIX where the cross-built GoogleTest is installed.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${KNAPSACK_TARGET_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
