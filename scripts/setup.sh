#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds the game and its data set, then
#   setup.sh play [ARGS...]   starts the game on the default track
#   setup.sh test             runs the whole test suite, then again under
#                             AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config ccache git
  libsdl2-dev libode-dev libpng-dev zlib1g-dev nettle-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev
  xdg-utils xvfb xauth
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {  # build DIR [CMAKE ARGS...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

mode=${1:-play}
[ $# -gt 0 ] && shift
case "$mode" in
  play | test) ;;
  *)
    echo "usage: $0 play [ARGS...] | test" >&2
    exit 1
    ;;
esac
install_missing

case "$mode" in
  play)
    build build
    # The title with the main menu: New Race starts a race.
    exec build/game/kiwiridge "$@"
    ;;
  test)
    export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
    # Line tables are enough for the test builds' stack traces, and compile
    # much faster than full debug information.
    build build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
    # The layering, from the headers each source really read: no SDL or GL
    # in the simulation stack, the physics library's headers in bike/ only.
    bash scripts/header_check.sh build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    echo "== Sanitizer build (ASan + UBSan) =="
    # The sanitizer build takes the normal build's data set: riding the
    # tracks for the robots' lines under the sanitizers would take long.
    build build-asan -DKR_SANITIZE=ON -DKR_BENCH=OFF -DKR_GAME_DATA_FROM="$PWD/build/game" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1"
    # intercept_tls_get_addr=0: the leak checker otherwise walks the GL
    # driver's dynamic thread-local blocks at exit and its tracer faults on
    # a stale entry, killing a test that passed.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
      ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
    ;;
esac
