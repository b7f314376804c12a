#!/usr/bin/env bash
# The running window held against the control table, from another process.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"
start_brondel "$E2E_DIR/tool"
wait_for_form
sleep 0.5
wine "$E2E_BIN/brondel_form_test.exe" | tr -d '\r' || fail "the window differs from the table"
e2e_result
