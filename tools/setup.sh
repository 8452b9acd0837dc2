#!/usr/bin/env bash
# Shared by ./play and ./test: installs the Debian packages the build needs
# (with sudo when not root) and configures and builds the project. Everything
# it prints goes to standard error (standard output is the game's), and it
# prints nothing when nothing needs installing or rebuilding.
#
# STREETHEAT_BUILD_DIR (default build/), STREETHEAT_BUILD_TYPE (RelWithDebInfo),
# STREETHEAT_CMAKE_ARGS (extra configure arguments, split at spaces) and
# STREETHEAT_JOBS (parallel compile jobs, default: every core) change the build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${STREETHEAT_BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${STREETHEAT_BUILD_TYPE:-RelWithDebInfo}"
JOBS="${STREETHEAT_JOBS:-$(nproc)}"
read -r -a CMAKE_ARGS <<<"${STREETHEAT_CMAKE_ARGS:-}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libepoxy-dev libbullet-dev librecast-dev libopenal-dev libglm-dev
  nlohmann-json3-dev libstb-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth libgl1-mesa-dri glslang-tools
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
}

build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DSTREETHEAT_WERROR="${STREETHEAT_WERROR:-OFF}" "${CMAKE_ARGS[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS" "$@" | sed -e '/^ninja: no work to do\.$/d' -e '/Re-checking globbed directories\.\.\.$/d' >&2
}

install_missing
build "$@"
