# Shared by scripts/run and scripts/test: configure and build, and a free port.
#   VEL_BUILD_DIR    the build folder (default <checkout>/build)
#   VEL_BUILD_TYPE   the CMake build type (default RelWithDebInfo)
#   VEL_CMAKE_ARGS   more arguments of the configure, split at blanks
#   VEL_JOBS         the number of jobs of the build and of ctest (default: the processors)
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VEL_BUILD_DIR:-$ROOT/build}"
VEL_JOBS="${VEL_JOBS:-$(nproc)}"
if ! [[ "$VEL_JOBS" =~ ^[1-9][0-9]*$ ]]; then
  echo "VEL_JOBS must be a whole number above 0, not '$VEL_JOBS'" >&2
  return 2
fi

# The CMake arguments that put ccache, where installed, in front of the
# compilers (into the array VEL_LAUNCHER); it keeps the objects of earlier
# builds, and paths below the checkout's parent are taken as relative, so
# clones side by side share them.
vel_launcher() {
  VEL_LAUNCHER=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}"
    # The build folder's own path is left out of the objects' keys (debug
    # information then names the folder of the build that made the object).
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
    VEL_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
}

# vel_build [target...]: configures, then builds the targets (default all).
vel_build() {
  local targets=()
  vel_launcher
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  # Two runs on one build folder (scripts/run beside scripts/test) take
  # turns at the configure and the build, which share its files.
  mkdir -p "$BUILD_DIR"
  local lock status=0
  exec {lock}>"$BUILD_DIR/.build-lock"
  flock "$lock"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${VEL_BUILD_TYPE:-RelWithDebInfo}" "${VEL_LAUNCHER[@]}" ${VEL_CMAKE_ARGS:-} &&
    cmake --build "$BUILD_DIR" -j "$VEL_JOBS" "${targets[@]}" || status=$?
  exec {lock}>&-
  return "$status"
}

# A TCP port of the loopback that nothing listens on now, below the range
# the kernel hands out to outgoing connections (a listener on a port that
# an outgoing connection holds as its own would fail to bind: with many
# programs talking on the loopback, as in the suite, that happened). Ports
# given as arguments are left out.
vel_free_port() {
  local low=32768 port skip taken
  read -r low _ < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || low=32768
  [ "$low" -gt 21000 ] || low=32768
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % (low - 20000)))
    taken=0
    for skip in "$@"; do [ "$port" = "$skip" ] && taken=1; done
    if [ "$taken" = 0 ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}
