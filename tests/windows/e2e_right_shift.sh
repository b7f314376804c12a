#!/usr/bin/env bash
# Holding right Shift during a playback's wait ends it at once: the stand-in
# gets the 20 presses of A and none of the releases that were to follow.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"
start_standin || exit 1
start_brondel "$E2E_DIR/tool"
driver "waitwin:$FORM_TITLE:15000" | grep -q "waitwin 1" || { fail "no window"; exit 1; }
sleep 1

driver "foreground:$VGS_TITLE" \
  down:42 down:64 wait:100 up:64 up:42 wait:300 \
  down:30 wait:2500 up:30 wait:300 down:64 wait:50 up:64 wait:400 >/dev/null
before=$(standin_log | grep -ac '^msg up vk=65 ')
# Play F6; right Shift goes down 500 ms into the 2200 ms wait.
driver down:64 wait:50 up:64 wait:500 down:54 wait:300 up:54 wait:2500 >/dev/null
log=$(standin_log)
expect_eq "user's own A releases before playback" 1 "$before"
expect_eq "playback presses" 21 "$(grep -ac '^msg down vk=65 ' <<<"$log")"
expect_eq "no release after the abort" 1 "$(grep -ac '^msg up vk=65 ' <<<"$log")"
e2e_result
