#!/bin/sh
# details_readme_install_test.sh SOURCE BUILD: the readme's installation works in the order that it
# gives: the folders that its copy takes from the system directory for the samples are built by
# the make target that comes before it, `make install`, on a fresh clone as on a built tree.
set -eu
source=$1
build=$2

# Under `make test` the outer make's flags and settings would reach this one.
target=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -n -C "$source" install |
  sed -n 's/.*cmake --build [^ ]* .*--target \([^ ]*\).*/\1/p' | head -n 1)
[ -n "$target" ] || { echo "make install builds no named target" >&2; exit 1; }

# Every target that it builds, following all but files.
built=" "
todo=$target
while [ -n "$todo" ]; do
  set -- $todo
  next=$1
  shift
  todo="$*"
  case $built in *" $next "*) continue ;; esac
  built="$built$next "
  inputs=$(ninja -C "$build" -t query "$next" 2>/dev/null |
    awk '/^  input:/ { keep = 1; next } /^  outputs:/ { keep = 0 } keep && $1 !~ /\./ { print $1 }')
  todo="$todo $inputs"
done

# The folders of the copy's loop that are samples of examples/.
folders=$(sed -n 's|^    for sample in \([^;]*\); do$|\1|p' "$source/README.md")
[ -n "$folders" ] || { echo "The readme copies no sample folders" >&2; exit 1; }
missing=
for folder in $folders; do
  [ -d "$source/examples/$folder" ] || continue
  case $built in *"/sample_$folder "*) ;; *) missing="$missing $folder" ;; esac
done
if [ -n "$missing" ]; then
  echo "make install ($target) does not build the samples that the readme then copies:$missing" >&2
  exit 1
fi
