#!/bin/sh
# raw_opens_test.sh SOURCE: the check of raw opens refuses a stream that is declared first and
# opened by path in a later statement, in a function of its own or through a parameter, and names
# each such line, while an open that takes no path, as a buffer's, passes.
set -u
source=$1
fixture=$source/tests/tools/raw_opens/streams_opened_later.cpp
if told=$("$source/tools/check-raw-opens" "$fixture" 2>&1); then
  echo "check-raw-opens passed $fixture" >&2
  exit 1
fi
for line in 10 13; do
  if ! printf '%s\n' "$told" | grep -q "^tests/tools/raw_opens/streams_opened_later.cpp:$line: "; then
    printf 'check-raw-opens did not tell line %s of the fixture, but:\n%s\n' "$line" "$told" >&2
    exit 1
  fi
done
if printf '%s\n' "$told" | grep -q ":16: "; then
  printf 'check-raw-opens refused the buffer:\n%s\n' "$told" >&2
  exit 1
fi
