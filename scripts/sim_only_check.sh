#!/usr/bin/env bash
# Builds and tests what a machine with no window builds (KR_SIM_ONLY): the
# simulation stack, the frame pacing, krsim, the tools, the data set and the
# tests that need no window. Not part of setup.sh test: it compiles the
# stack a second time.
#
#   scripts/sim_only_check.sh [--hide-window-packages] [BUILD-FOLDER]
#                                                  (default build-sim)
#
# Without the option, SDL2 and OpenGL are hidden from CMake only
# (CMAKE_DISABLE_FIND_PACKAGE_*): a header of theirs included by mistake
# would still be found. With --hide-window-packages (root, Debian or Ubuntu)
# the check runs in a private mount namespace in which every file of the
# SDL2 and OpenGL development packages is gone, as if they were not
# installed: their headers, the lib*.so links, pkg-config and CMake files.
# It first shows that they are gone (a normal configure fails for want of
# SDL2), then configures without any disable flag, builds and tests. The
# machine's own /usr is not changed: the hiding ends with the check.
set -euo pipefail
cd "$(dirname "$0")/.."

hide=0
dir=build-sim
for arg in "$@"; do
  case "$arg" in
    --hide-window-packages) hide=1 ;;
    --help | -h)
      sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*)
      echo "sim_only_check.sh: unknown option $arg (try --help)" >&2
      exit 1
      ;;
    *) dir=$arg ;;
  esac
done

# The development packages of SDL2 and OpenGL, and every installed package
# that removing them would remove too (freeglut's, GLU's...): what apt
# would take away, asked with -s, which changes nothing.
window_dev_packages() {
  apt-get -s remove libsdl2-dev libgl-dev libglx-dev libopengl-dev libegl-dev libgles-dev \
    libglvnd-dev libglvnd-core-dev 2>/dev/null | awk '/^Remv /{print $2}'
}

# Inside the private namespace: /usr is laid over with a read-only layer of
# whiteouts, one for each file (not folder) those packages installed.
hide_window_packages() {
  local packages files
  packages=$(window_dev_packages)
  if [ -z "$packages" ]; then
    echo "sim_only_check.sh: no SDL2 or OpenGL development package is installed; nothing to hide" >&2
  else
    layer=$(mktemp -d /tmp/kr-hidden-usr.XXXXXX)
    trap 'umount -l /usr 2>/dev/null; rm -rf "$layer"' EXIT
    files=0
    # dpkg -L lists folders too, and other packages share them.
    while IFS= read -r path; do
      case "$path" in /usr/*) ;; *) continue ;; esac
      [ -d "$path" ] && [ ! -L "$path" ] && continue
      [ -e "$path" ] || [ -L "$path" ] || continue
      mkdir -p "$layer$(dirname "$path")"
      mknod "$layer$path" c 0 0
      files=$((files + 1))
    done < <(for p in $packages; do dpkg-query -L "$p"; done | sort -u)
    mount -t overlay kr-hidden-usr -o "lowerdir=$layer/usr:/usr" /usr
    echo "Hidden: $files files of $(echo $packages | wc -w) packages ($(echo $packages))"
  fi
  local seen=0
  for f in /usr/include/SDL2/SDL.h /usr/include/GL/gl.h /usr/lib/x86_64-linux-gnu/libGL.so \
    /usr/lib/x86_64-linux-gnu/libSDL2.so /usr/lib/x86_64-linux-gnu/cmake/SDL2/sdl2-config.cmake; do
    [ -e "$f" ] && { echo "still there: $f" >&2; seen=1; }
  done
  pkg-config --exists sdl2 && { echo "pkg-config still finds sdl2" >&2; seen=1; }
  pkg-config --exists gl && { echo "pkg-config still finds gl" >&2; seen=1; }
  [ $seen = 0 ] || exit 1
  # The game's own configure must now fail, for want of SDL2.
  local probe
  probe=$(mktemp -d /tmp/kr-configure-probe.XXXXXX)
  if cmake -S . -B "$probe" -G Ninja -DKR_BENCH=OFF -DBUILD_TESTING=OFF >"$probe.log" 2>&1; then
    echo "a configure of the whole game still succeeds: SDL2 and OpenGL are not hidden" >&2
    rm -rf "$probe" "$probe.log"
    exit 1
  fi
  grep -m1 -i 'sdl2' "$probe.log" | sed 's/^ */The whole game does not configure: /'
  rm -rf "$probe" "$probe.log"
}

if [ $hide = 1 ]; then
  if [ -z "${KR_IN_PRIVATE_MOUNTS:-}" ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "sim_only_check.sh: --hide-window-packages needs root (a private mount namespace)" >&2
      exit 1
    fi
    command -v unshare >/dev/null || { echo "sim_only_check.sh: unshare (util-linux) is missing" >&2; exit 1; }
    # The mounts made in the new namespace vanish with it.
    exec env KR_IN_PRIVATE_MOUNTS=1 unshare --mount --propagation private bash "$0" "$@"
  fi
  hide_window_packages
  # A folder configured before with the disable flags forgets them.
  disable=(-UCMAKE_DISABLE_FIND_PACKAGE_SDL2 -UCMAKE_DISABLE_FIND_PACKAGE_OpenGL)
else
  disable=(-DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON)
fi

data=()
# The normal build's data set, when there is one, spares riding the tracks.
[ -f build/game/zzzz.saf ] && data=(-DKR_GAME_DATA_FROM="$PWD/build/game")
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_SIM_ONLY=ON -DKR_BENCH=OFF "${data[@]}" \
  "${disable[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$dir" -j "$(nproc)"
for program in "$dir"/tools/krsim "$dir"/tools/kr_datagen; do
  if ldd "$program" | grep -Ei 'libSDL2|libGL'; then
    echo "$program links SDL or GL" >&2
    exit 1
  fi
done
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
