# Cross build for 64-bit ARM Linux (aarch64, the CPU of our phones) with
# Debian's cross compiler (g++-aarch64-linux-gnu). The arm64 libraries are
# Debian's own arm64 packages, unpacked into a folder of their own
# (STREETHEAT_ARM64_LIBS, filled by tools/cross-arm64.sh) rather than
# installed through dpkg: installing them would pull the host's C library and
# friends up to the arm64 versions on a machine others build on. The C and
# C++ runtime comes from the cross compiler's own tree, /usr/aarch64-linux-gnu.
# Header-only host packages (GLM, nlohmann-json, CLI11) are used as they are.
#
# Test programs run under qemu-user: ctest and gtest_discover_tests go
# through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(STREETHEAT_ARM64_LIBS "" CACHE PATH "Folder the arm64 Debian packages are unpacked into")
if(NOT STREETHEAT_ARM64_LIBS)
  message(FATAL_ERROR "Set STREETHEAT_ARM64_LIBS to the unpacked arm64 packages (tools/cross-arm64.sh does)")
endif()
set(_libs ${STREETHEAT_ARM64_LIBS})
# try_compile projects see the cache variable only when passed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STREETHEAT_ARM64_LIBS)

# find_package / find_library / find_path: the unpacked arm64 tree first, the
# cross runtime next, the host last (arch-independent CMake packages only:
# libraries are looked up under lib/aarch64-linux-gnu, where the host has none).
set(CMAKE_FIND_ROOT_PATH ${_libs} /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the arm64 .pc files and prefixes their paths. The host's
# /usr/share/pkgconfig comes last: architecture-independent packages (the X11
# protocol headers) are the host's own, apt does not fetch them for arm64.
set(ENV{PKG_CONFIG_LIBDIR}
    "${_libs}/usr/lib/aarch64-linux-gnu/pkgconfig:${_libs}/usr/share/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${_libs}")
set(ENV{PKG_CONFIG_PATH} "")

set(_flags "-isystem ${_libs}/usr/include -isystem ${_libs}/usr/include/aarch64-linux-gnu")
set(CMAKE_C_FLAGS_INIT "${_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_flags}")
# Shared libraries pull their own dependencies (SDL2 -> X11, Wayland...):
# the linker finds those through rpath-link.
# PulseAudio keeps libpulsecommon in a folder of its own (OpenAL -> libpulse).
set(_lib_dirs ${_libs}/usr/lib/aarch64-linux-gnu ${_libs}/lib/aarch64-linux-gnu
    ${_libs}/usr/lib/aarch64-linux-gnu/pulseaudio)
set(_link "")
foreach(_dir ${_lib_dirs})
  string(APPEND _link " -L${_dir} -Wl,-rpath-link,${_dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_link}")

# qemu-user: -L gives the guest's loader and C library, LD_LIBRARY_PATH the
# unpacked libraries (paths the guest opens fall back to the host's files).
# Mesa looks for its drivers (swrast, also behind SDL's offscreen window) in
# /usr/lib/aarch64-linux-gnu/dri, which the host does not have: point it at
# the unpacked ones. (A host Xvfb that a test starts inherits the setting and
# offers no GLX then; tools/cross-arm64.sh leaves the window tests out.)
find_program(STREETHEAT_QEMU_AARCH64 qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(STREETHEAT_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${STREETHEAT_QEMU_AARCH64} -L /usr/aarch64-linux-gnu
      -E LD_LIBRARY_PATH=${_libs}/usr/lib/aarch64-linux-gnu:${_libs}/lib/aarch64-linux-gnu:${_libs}/usr/lib/aarch64-linux-gnu/pulseaudio
      -E LIBGL_DRIVERS_PATH=${_libs}/usr/lib/aarch64-linux-gnu/dri)
endif()
