#!/usr/bin/env bash
# An emulator that runs elevated (as administrator) beside a Brondel that
# does not: Windows keeps Brondel's keys from it (UIPI), often with every
# send reported as a success. Brondel says so on the status line after each
# such playback, and once per run in a box that names the fix.
# NOTE: Wine runs every program elevated and enforces no UIPI: Brondel is
# started with the plain token linked to ours, and the keys still arrive.
. "$(dirname "$0")/e2e_lib.sh" "$1"

mkdir -p "$E2E_CONFIG"
printf 'brondel-macros 1\r\nF5: +A |100| -A\r\n' >"$E2E_CONFIG/macros.txt"
play() { driver "foreground:$VGS_TITLE" wait:200 down:63 wait:50 up:63 wait:600 >/dev/null; }
blocked() { driver "texts:$FORM_TITLE" | grep -c "^text Keys blocked: the game runs as admin$"; }

# Both elevated, as Wine starts them: nothing to say.
start_standin_and_brondel
play
expect_eq "same level: no box" "box none" "$(driver "dismiss:Brondel:1500")"
expect_eq "same level: the status line as it was" 0 "$(blocked)"
expect_eq "same level: A presses seen" 20 "$(standin_log | grep -ac '^msg down vk=65 ')"
driver "close:$FORM_TITLE" "gonewin:$FORM_TITLE:5000" >/dev/null

(cd "$E2E_DIR/tool" && exec wine "$E2E_BIN/run_limited.exe" Brondel.exe \
  >"$E2E_DIR/brondel.out" 2>&1) &
E2E_PIDS+=($!)
wait_for_form
play
box=$(driver "dismiss:Brondel:5000")
echo "$box"
case "$box" in
  *administrator*"same level"*) echo "ok: the box names the fix" ;;
  *) fail "no box naming the fix: $box" ;;
esac
expect_eq "the status line" 1 "$(blocked)"
# Played all the same (Wine lets the keys through).
expect_eq "A presses seen" 40 "$(standin_log | grep -ac '^msg down vk=65 ')"
play
expect_eq "one box per run" "box none" "$(driver "dismiss:Brondel:1500")"
expect_eq "the status line again" 1 "$(blocked)"
e2e_result
