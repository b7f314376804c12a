#!/usr/bin/env bash
# The differential run against Brondel.exe: one seeded session (the seed
# from BRONDEL_DIFF_SEED, else a new one, printed), its keys compared with
# the core's on the simulated platform, gaps within 40 ms; a failure prints
# the seed and a shortened session.
. "$(dirname "$0")/e2e_lib.sh" "$1"
wine "$E2E_BIN/differential.exe" --seconds "${BRONDEL_DIFF_SECONDS:-40}" \
  --shrink-seconds 60 "${@:2}" | tr -d '\r' || fail "the differential run failed"
e2e_result
