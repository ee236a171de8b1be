# The board: 32-bit ARM Cortex-A7 with NEON, hard float. Tests run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-a7 -mfpu=neon-vfpv4 -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=cortex-a7 -mfpu=neon-vfpv4 -mfloat-abi=hard")
# Products are rounded before their adds (no fused multiply-add contracted from a * b + c), as
# on the build machines and in the NEON forms of the DSP: the board's floating-point results
# are then the build machines' to the bit, and a NEON form and its portable form agree
# exactly. VFP's chained VMLA keeps such an expression one instruction. The top-level list
# adds these options to every target (also in a tree configured before they were set).
set(M52600_BOARD_COMPILE_OPTIONS -ffp-contract=off)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C and C++ runtimes come from the cross toolchain's folder first: once armhf packages
# of Debian are installed side by side (multiarch), the loader would otherwise mix the cross
# loader with the multiarch libc and libstdc++, which crashes threads and forks.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf
    -E LD_LIBRARY_PATH=/usr/arm-linux-gnueabihf/lib)
# Debian's multiarch packages for the board (dpkg --add-architecture armhf), such as
# liblua5.3-dev:armhf, live outside the cross root: cmake/Lua.cmake looks here. The board's
# Lua is linked statically, so nothing of it needs loading under qemu-arm.
set(M52600_MULTIARCH arm-linux-gnueabihf)
