#!/usr/bin/env bash
# The programs ship without the test harness: each holds the window layer's
# application object, and nothing of the harness or its manual clock.
#   no_harness_test.sh PROGRAM...
set -u
for program; do
  symbols=$(nm -C "$program") || { echo "FAIL: cannot read the symbols of $program"; exit 1; }
  grep -q 'platform::Application::Application' <<<"$symbols" || { echo "FAIL: $program has no window layer"; exit 1; }
  if grep -q 'platform::Harness' <<<"$symbols"; then echo "FAIL: $program holds the harness"; exit 1; fi
  echo "$program: no harness"
done
