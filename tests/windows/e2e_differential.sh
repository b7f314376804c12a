#!/usr/bin/env bash
# The differential run against Brondel.exe: one seeded session (the seed
# from BRONDEL_DIFF_SEED, else a new one, printed), its keys compared with
# the core's on the simulated platform, gaps within 40 ms; a failure prints
# the seed and a shortened session.
. "$(dirname "$0")/e2e_lib.sh" "$1"
# NOTE: under Wine an injection costs milliseconds (about 15 ms measured on
# a busy 2-core machine, against well under one on X11); the session is
# laid out for 20 ms each so that the user's keys stay clear of the
# program's. The oracle itself charges what the run measured.
wine "$E2E_BIN/differential.exe" --seconds "${BRONDEL_DIFF_SECONDS:-40}" \
  --planned-injection-us 20000 --shrink-seconds 60 "${@:2}" | tr -d '\r' ||
  fail "the differential run failed"
e2e_result
