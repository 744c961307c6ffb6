#!/bin/sh
# copies_test.sh SOURCE: the check of raw opens refuses a file copied by its path, by the standard
# library, Qt or the system's copies between descriptors, and names each such line, while the
# algorithm std::copy and a string's copy() pass.
set -u
source=$1
fixture=$source/tests/tools/raw_opens/copies_by_path.cpp
if told=$("$source/tools/check-raw-opens" "$fixture" 2>&1); then
  echo "check-raw-opens passed $fixture" >&2
  exit 1
fi
for line in 14 15 16 20 21; do
  if ! printf '%s\n' "$told" | grep -q "^tests/tools/raw_opens/copies_by_path.cpp:$line: "; then
    printf 'check-raw-opens did not tell line %s of the fixture, but:\n%s\n' "$line" "$told" >&2
    exit 1
  fi
done
for line in 26 27 28; do
  if printf '%s\n' "$told" | grep -q ":$line: "; then
    printf 'check-raw-opens refused line %s, which copies no file:\n%s\n' "$line" "$told" >&2
    exit 1
  fi
done
