# Shared by scripts/run and scripts/test: configure and build.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VEL_BUILD_DIR:-$ROOT/build}"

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

vel_build() {
  local jobs
  jobs="$(nproc)"
  vel_launcher
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${VEL_BUILD_TYPE:-RelWithDebInfo}" "${VEL_LAUNCHER[@]}" ${VEL_CMAKE_ARGS:-}
  cmake --build "$BUILD_DIR" -j "$jobs"
}
