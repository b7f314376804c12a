#!/usr/bin/env bash
# Holding right Shift during a playback's wait ends it at once: the wait of
# 2200 ms is cut short, the held A is let go at that moment (so no key stays
# down), and nothing of the macro after the wait is played.
. "$(dirname "$0")/e2e_lib.sh" "$1"

start_standin_and_brondel

# F6: A down, 2500 ms, A up, 300 ms, D down and up.
driver "foreground:$VGS_TITLE" \
  down:42 down:64 wait:100 up:64 up:42 wait:300 \
  down:30 wait:2500 up:30 wait:300 down:32 wait:50 up:32 wait:300 \
  down:64 wait:50 up:64 wait:400 >/dev/null
# Play F6; right Shift goes down 500 ms into the 2200 ms wait.
out=$(driver down:64 wait:50 up:64 wait:500 down:54 wait:300 up:54 wait:2500 \
  keystate:65)
log=$(standin_log)
expect_eq "playback presses of A" 21 "$(grep -ac '^msg down vk=65 ' <<<"$log")"
expect_eq "A let go at the abort" 21 "$(grep -ac '^msg up vk=65 ' <<<"$log")"
expect_eq "nothing after the wait played" 1 \
  "$(grep -ac '^msg down vk=68 ' <<<"$log")"
expect_eq "A not down" "keystate 65 0" "$out"

# The stand-in's DirectInput view: both keys in the same poll, whereas its
# messages queue up behind the twenty releases.
shift=$(grep -a '^di down 54 ' <<<"$log" | tail -1 | sed 's/.*t=//')
firstUp=$(grep -a '^di up 30 ' <<<"$log" | tail -1 | sed 's/.*t=//')
echo "release came $((firstUp - shift)) ms after right Shift"
if [ -z "$shift" ] || [ -z "$firstUp" ] || [ $((firstUp - shift)) -lt -5 ] ||
   [ $((firstUp - shift)) -gt 150 ]; then
  fail "the playback did not end when right Shift went down"
fi
e2e_result
