#!/bin/sh
# make_only_test.sh SOURCE BUILD: `make test ONLY=desk` runs the tests of the label desk, and none of
# a label that only begins so, such as desktop. The make target's own ctest command lists them over
# this build's tests.
set -eu
source=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names() { sed -n 's/^ *Test *#[0-9]*: //p' | sort; }

# Under `make test` the outer make's flags and settings would reach this one.
command=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -n -C "$source" test ONLY=desk |
  grep '^ctest ' | sed 's|--test-dir [^ ]*||')
(cd "$source" && eval "$command -N --test-dir '$build'") | names >"$work/chosen"
ctest -N -L '^desk$' --test-dir "$build" | names >"$work/desk"
if [ ! -s "$work/desk" ] || ! cmp -s "$work/chosen" "$work/desk"; then
  echo "make test ONLY=desk chooses these beside the $(wc -l <"$work/desk") of the label desk:" >&2
  comm -23 "$work/chosen" "$work/desk" >&2
  exit 1
fi
