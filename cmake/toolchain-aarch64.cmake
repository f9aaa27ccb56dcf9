# Cross build for AArch64 Linux with Debian's cross compiler and the arm64 libraries installed
# through multiarch (scripts/install-cross.sh). The arm64 programs run under qemu-user: CMake
# puts the emulator in front of every test, test discovery and build-time step that runs a built
# program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# No fused multiply-add unless written: GCC contracts a * b + c wherever the processor has FMA
# (every AArch64 one), which changes results in the last bits; with this the seeded particle
# simulation gives the same bits as the x86-64 build (whose baseline has no FMA). A phone
# toolchain needs the same flag (clang's default is to contract too).
# Added to whatever flags the preset or the command line gave.
foreach(lang C CXX)
  if(NOT CMAKE_${lang}_FLAGS MATCHES "-ffp-contract=off")
    set(CMAKE_${lang}_FLAGS "${CMAKE_${lang}_FLAGS} -ffp-contract=off")
  endif()
endforeach()

# Libraries that cannot co-install with their amd64 twins are unpacked here by the install script.
set(ORVEL_CROSS_EXTRA "$ENV{ORVEL_CROSS_EXTRA}")
if(NOT ORVEL_CROSS_EXTRA)
  set(ORVEL_CROSS_EXTRA /opt/orvel-cross/aarch64)
endif()

# The multiarch sysroot is / itself: arm64 libraries live in /usr/lib/aarch64-linux-gnu, loaded
# by /lib/ld-linux-aarch64.so.1. pkg-config must see only arm64 (and arch-independent) files.
set(ENV{PKG_CONFIG_LIBDIR}
    "${ORVEL_CROSS_EXTRA}/usr/lib/pkgconfig:/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

find_program(ORVEL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/run-aarch64.sh" CACHE FILEPATH "" FORCE)

# Programs the build runs (none of the project's own) come from the host; libraries, headers and
# CMake package files from the arm64 side.
set(CMAKE_FIND_ROOT_PATH / ${ORVEL_CROSS_EXTRA}/usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
