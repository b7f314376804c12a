#!/usr/bin/env bash
# The differential run against Brondel.exe: one seeded session (the seed
# from BRONDEL_DIFF_SEED, else a new one, printed) with clicks on the start
# button, its keys compared with the core's on the simulated platform, gaps
# within the tolerance; a failure prints the seed and a shortened session.
. "$(dirname "$0")/e2e_lib.sh" "$1"
# NOTE: under Wine an injection costs from about 1 ms (quiet machine) to
# 15 ms (busy 2-core machine), against well under one on X11. The driver
# measures it before the session and lays the session out for it; the
# oracle charges each injection what it took in the run.
wine "$E2E_BIN/differential.exe" --seconds "${BRONDEL_DIFF_SECONDS:-20}" \
  --shrink-seconds 40 "${@:2}" | tr -d '\r' ||
  fail "the differential run failed"
e2e_result
