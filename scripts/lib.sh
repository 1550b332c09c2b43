# Shared by scripts/run and scripts/test: configure and build.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VEL_BUILD_DIR:-$ROOT/build}"

vel_build() {
  local jobs
  jobs="$(nproc)"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${VEL_BUILD_TYPE:-RelWithDebInfo}" ${VEL_CMAKE_ARGS:-}
  cmake --build "$BUILD_DIR" -j "$jobs"
}
