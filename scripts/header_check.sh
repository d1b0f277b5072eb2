#!/usr/bin/env bash
# Checks the layering by the headers each source of a built folder really
# read, from the build's own dependency records (ninja -t deps), indirect
# includes and all:
#   - the simulation stack and the tools (everything a machine with no
#     window builds) read no header of SDL2 or OpenGL;
#   - only bike/ reads the physics library's headers (and the bike
#     library's own tests and the physics benchmarks, which build bodies
#     by hand).
# Takes about a second, so it runs after every normal build (setup.sh test).
#   scripts/header_check.sh [BUILD-FOLDER]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
case "$dir" in --help | -h)
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
  ;;
esac
[ -f "$dir/build.ninja" ] || { echo "header_check.sh: $dir is not a Ninja build folder" >&2; exit 1; }

# "source header" for every header each compiled source read.
pairs=$(ninja -C "$dir" -t deps | awk '
  /^[^ ].*: #deps/ { source = ""; next }
  /^    / { if (source == "") source = $1; else print source, $1 }')
[ -n "$pairs" ] || { echo "header_check.sh: $dir has no dependency records (not built?)" >&2; exit 1; }

# Sources relative to the tree, whatever the folder's depth.
pairs=$(sed -E 's#^(\.\./)+##; s#^'"$PWD"'/##' <<<"$pairs")

sim='^(platform/[^/]+|files|images|shapes|config|assets|track|bike|race|demo|robot|camera|session|pacing|net|sound|tools)/'
window_headers=$(awk -v sim="$sim" '$1 ~ sim && $1 !~ /^platform\/sdl\// &&
  $2 ~ /\/(SDL2|GL|GLES[0-9]*|EGL|KHR)\// { print $1 " reads " $2 }' <<<"$pairs" | sort -u)
physics_headers=$(awk '$1 !~ /^(bike|tests\/bike|bench)\// && $2 ~ /\/ode\// { print $1 " reads " $2 }' \
  <<<"$pairs" | sort -u)

status=0
if [ -n "$window_headers" ]; then
  echo "The simulation stack reads SDL or GL headers:" >&2
  echo "$window_headers" | awk '!seen[$1]++' >&2
  status=1
fi
if [ -n "$physics_headers" ]; then
  echo "Sources outside bike/ read the physics library's headers:" >&2
  echo "$physics_headers" | awk '!seen[$1]++' >&2
  status=1
fi
[ $status = 0 ] && echo "Headers: the simulation stack reads neither SDL nor GL; only bike/ reads the physics library's."
exit $status
