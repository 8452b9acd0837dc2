#!/usr/bin/env bash
# Cross build for 64-bit ARM (aarch64): the game library, the desktop program,
# every test program and benchmark, built into build-arm64/ with Debian's
# cross compiler and Debian's arm64 packages, then the test programs that
# need no display run under qemu-user.
#
#   tools/cross-arm64.sh            install, configure, build, test
#   tools/cross-arm64.sh --no-test  install, configure, build
#
# The arm64 packages are downloaded with apt and unpacked into
# build-arm64/arm64-libs (not installed through dpkg: that would move the
# host's own C library and base packages to the arm64 packages' versions).
# Environment: STREETHEAT_ARM64_BUILD_DIR (default build-arm64),
# STREETHEAT_ARM64_JOBS (default 4), STREETHEAT_ARM64_TEST_EXCLUDE (a ctest -E
# regex replacing the default list of tests that need a window).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${STREETHEAT_ARM64_BUILD_DIR:-$ROOT/build-arm64}"
JOBS="${STREETHEAT_ARM64_JOBS:-4}"
LIBS_DIR="$BUILD_DIR/arm64-libs"
RUN_TESTS=1
[ "${1:-}" = "--no-test" ] && RUN_TESTS=0

# Host tools: the cross compiler and runtime, qemu-user, the build tools, and
# the header-only libraries (architecture-independent packages).
HOST_PACKAGES=(
  g++-aarch64-linux-gnu qemu-user cmake ninja-build pkg-config ccache
  libglm-dev nlohmann-json3-dev libcli11-dev glslang-tools xvfb xauth
)
# Libraries the game links, as arm64 packages; their dependencies follow.
ARM64_PACKAGES=(
  libsdl2-dev libepoxy-dev libbullet-dev librecast-dev libopenal-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Provided by the cross compiler's runtime (/usr/aarch64-linux-gnu and
# gcc-cross): never unpacked, so one C library and one C++ library serve.
CROSS_RUNTIME='^(libc6|libc6-dev|libc-dev-bin|linux-libc-dev|libgcc-s1|libgcc-12-dev|libstdc\+\+6|libstdc\+\+-12-dev|libasan8|liblsan0|libtsan2|libubsan1|libhwasan0|libatomic1|libgomp1|libitm1|libcrypt1|libcrypt-dev|gcc-12-base|libnsl2|libnsl-dev|libtirpc3|libtirpc-dev|rpcsvc-proto)$'

log() { echo "cross-arm64: $*" >&2; }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

install_host() {
  local missing=()
  for p in "${HOST_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    log "adding the arm64 architecture to apt (package lists only)"
    $sudo dpkg --add-architecture arm64
    $sudo apt-get update -qq >&2
  elif ! apt-cache show libsdl2-dev:arm64 >/dev/null 2>&1; then
    $sudo apt-get update -qq >&2
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  $sudo apt-get update -qq >&2
  # --no-upgrade --no-remove: the host's installed packages stay as they are.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends --no-upgrade --no-remove \
    "${missing[@]}" >&2
}

# The arm64 packages and every arm64 package they depend on, as apt would
# install them, minus the cross runtime; downloaded and unpacked once per list.
unpack_arm64() {
  local want=()
  for p in "${ARM64_PACKAGES[@]}"; do want+=("$p:arm64"); done
  local list="" name version
  while read -r name version; do
    [[ "$name" =~ $CROSS_RUNTIME ]] && continue
    list+="$name=$version"$'\n'
  done < <(apt-get install -s -qq "${want[@]}" 2>/dev/null |
           sed -n 's/^Inst \([^ :]*\):arm64 \(\[[^]]*\] \)\?(\([^ ]*\) .*/\1 \3/p' | sort)
  if [ -z "$list" ]; then
    log "apt offers no arm64 packages for ${ARM64_PACKAGES[*]} (already installed through dpkg, or no arm64 lists)"
    exit 1
  fi
  local stamp="$LIBS_DIR/.packages"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(printf '%s' "$list")" ]; then return 0; fi
  log "fetching $(grep -c . <<<"$list") arm64 packages"
  rm -rf "$LIBS_DIR" "$BUILD_DIR/debs"
  mkdir -p "$LIBS_DIR" "$BUILD_DIR/debs"
  local args=()
  while read -r entry; do
    [ -n "$entry" ] && args+=("${entry%%=*}:arm64=${entry#*=}")
  done <<<"$list"
  (cd "$BUILD_DIR/debs" && apt-get download -qq "${args[@]}" >&2 2>/dev/null) ||
    (cd "$BUILD_DIR/debs" && apt-get download "${args[@]}" >&2)
  for deb in "$BUILD_DIR"/debs/*.deb; do dpkg-deb -x "$deb" "$LIBS_DIR"; done
  # Absolute links (libfoo.so -> /lib/aarch64-linux-gnu/libfoo.so.1) point
  # into the host: make them point inside the unpacked tree.
  find "$LIBS_DIR" -type l | while read -r link; do
    local target
    target="$(readlink "$link")"
    if [ "${target#/}" != "$target" ]; then ln -sfn "$LIBS_DIR$target" "$link"; fi
  done
  # pkg-config files of the usrmerged layout may sit under lib/: nothing to do;
  # the sysroot prefix is added by PKG_CONFIG_SYSROOT_DIR.
  printf '%s' "$list" >"$stamp"
  rm -rf "$BUILD_DIR/debs"
}

configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DSTREETHEAT_ARM64_LIBS="$LIBS_DIR" >&2
  local start end
  start=$(date +%s)
  cmake --build "$BUILD_DIR" -j "$JOBS" >&2
  end=$(date +%s)
  log "build took $((end - start)) s"
  file "$BUILD_DIR/streetheat" >&2 || true
}

# The tests that need a window (GL under Xvfb) are left out; every other test
# runs. Under qemu-user, Mesa's llvmpipe faults and softpipe, which works, takes
# minutes a screenshot (and has no multisampling). They skip themselves
# without a display anyway; the list keeps the run's count plain.
DEFAULT_EXCLUDE='^(Menus/|Render\.|RenderGles\.|Msaa\.|WindowFill\.|Look\.|CityLookShots\.|ContactSheet\.|SkinnedGl\.|SkinnedGles\.|Platform\.|MobilePlatform\.|ScriptRun\.ABrokenMenuSceneShowsAPlayerTheMessageInAWindow|GameProcess\.(AWindowedRunOnFixedFrameStepsRepeatsExactlyForASeed|WithoutASoundDeviceTheGameWarnsOnceAndTheAudioLibrariesKeepQuiet|TheMenusAndTheCityPlayByTapsAlone))'

run_tests() {
  local exclude="${STREETHEAT_ARM64_TEST_EXCLUDE:-$DEFAULT_EXCLUDE}"
  log "running the tests under qemu-aarch64 (excluded: $exclude)"
  # Tests that start the game (or pack_assets) as a child program start it
  # through qemu too: without binfmt_misc, which a container seldom has, the
  # kernel cannot run an arm64 program by itself. The child inherits the
  # test's environment (the unpacked arm64 libraries, Mesa's drivers).
  local qemu
  qemu="$(command -v qemu-aarch64)"
  export STREETHEAT_CHILD_WRAPPER="${STREETHEAT_CHILD_WRAPPER:-$qemu -L /usr/aarch64-linux-gnu}"
  local start end rc=0
  start=$(date +%s)
  (cd "$BUILD_DIR" && SDL_VIDEODRIVER=dummy ctest -j "$JOBS" -E "$exclude" --output-on-failure --timeout 600) || rc=$?
  end=$(date +%s)
  log "tests took $((end - start)) s"
  return $rc
}

install_host
unpack_arm64
configure_and_build
if [ "$RUN_TESTS" -eq 1 ]; then run_tests; fi
