# Libraries from Debian's archive (see ARCHITECTURE.md); ./play and ./test
# install the packages that are missing.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(OpenAL REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# librecast-dev ships neither a CMake nor a pkg-config file.
find_path(RECAST_INCLUDE_DIR recastnavigation/Recast.h REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)
add_library(recast_navigation INTERFACE)
target_include_directories(recast_navigation INTERFACE
  ${RECAST_INCLUDE_DIR}/recastnavigation)
target_link_libraries(recast_navigation INTERFACE
  ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB})
