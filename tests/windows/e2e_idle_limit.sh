#!/usr/bin/env bash
# A function key plays on its next press after a recording that the idle
# limit ended (50 000 ms without an event, the polling timer resting with
# every key up), and again after that; and the limit does not end it
# sooner. scripts/test-windows runs it beside the other tests, in a Wine
# session of its own: it waits most of its time.
. "$(dirname "$0")/e2e_lib.sh" "$1"

start_standin_and_brondel
driver "foreground:$VGS_TITLE" >/dev/null

# F5: one tap of A, then 50 000 ms without an event end the recording.
driver down:42 down:63 wait:100 up:63 up:42 wait:300 down:30 wait:50 up:30 \
  >/dev/null
idleFrom=$(date +%s%N)
out=$(driver waitscroll:0:53000)
idle=$((($(date +%s%N) - idleFrom) / 1000000))
expect_eq "idle limit ended the recording" "scroll 0" "$out"
echo "the recording ended after $idle ms without an event"
# Not before the limit (less what the driver's answer took to come back).
[ "$idle" -ge 49000 ] || fail "the recording ended after $idle ms, before the idle limit"
sleep 0.5
expect_play "F5 after the idle limit" 63 50 1000
sleep 0.5
expect_play "F5 again" 63 50 1000
e2e_result
