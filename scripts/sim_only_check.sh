#!/usr/bin/env bash
# Builds and tests what a machine with no window builds (KR_SIM_ONLY): the
# simulation stack, the frame pacing, krsim, the tools, the data set and the
# tests that need no window, with SDL2 and OpenGL hidden from CMake as if
# their development packages were not installed. Not part of setup.sh test:
# it compiles the stack a second time.
#   scripts/sim_only_check.sh [BUILD-FOLDER]   (default build-sim)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-sim}
data=()
# The normal build's data set, when there is one, spares riding the tracks.
[ -f build/game/zzzz.saf ] && data=(-DKR_GAME_DATA_FROM="$PWD/build/game")
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_SIM_ONLY=ON -DKR_BENCH=OFF "${data[@]}" \
  -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$dir" -j "$(nproc)"
for program in "$dir"/tools/krsim "$dir"/tools/kr_datagen; do
  if ldd "$program" | grep -Ei 'libSDL2|libGL'; then
    echo "$program links SDL or GL" >&2
    exit 1
  fi
done
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
