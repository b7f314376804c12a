#!/usr/bin/env bash
# Records Shift+F5, A down, 1000 ms, A up, F5 with really injected keys; then
# F5 plays it into the stand-in emulator: A arrives as a key message and as
# DirectInput code 30, its release 1000 - 300 = 700 ms later, and no key is
# left down. Scroll Lock is on while recording and off afterwards, as
# another program sees it.
. "$(dirname "$0")/e2e_lib.sh" "$1"

start_standin_and_brondel

out=$(driver "foreground:$VGS_TITLE" scroll \
  down:42 down:63 wait:100 up:63 up:42 waitscroll:1:2000 \
  down:30 wait:1000 up:30 wait:300 \
  down:63 wait:50 up:63 waitscroll:0:2000 \
  wait:300 down:63 wait:50 up:63)
# The playback is over with its last release of A (the user's own and 20).
wait_for_count '^msg up vk=65 ' 21 1500
out+=$'\n'$(driver scroll keystate:65 keystate:16 keystate:116)
echo "$out"
expect_eq "stand-in has the focus" "foreground 1" "$(sed -n 1p <<<"$out")"
expect_eq "Scroll Lock before" "scroll 0" "$(sed -n 2p <<<"$out")"
expect_eq "Scroll Lock while recording" "scroll 1" "$(sed -n 3p <<<"$out")"
expect_eq "Scroll Lock after recording" "scroll 0" "$(sed -n 4p <<<"$out")"
expect_eq "Scroll Lock after playback" "scroll 0" "$(sed -n 5p <<<"$out")"
expect_eq "A released" "keystate 65 0" "$(sed -n 6p <<<"$out")"
expect_eq "Shift released" "keystate 16 0" "$(sed -n 7p <<<"$out")"
expect_eq "F5 released" "keystate 116 0" "$(sed -n 8p <<<"$out")"

log=$(standin_log)
# The user's own A (1 press, 1 release) and the playback's 20 + 20.
expect_eq "A presses seen" 21 "$(grep -ac '^msg down vk=65 ' <<<"$log")"
expect_eq "A releases seen" 21 "$(grep -ac '^msg up vk=65 ' <<<"$log")"
expect_eq "last A message" "up" "$(grep -a ' vk=65 ' <<<"$log" | tail -1 | cut -d' ' -f2)"
expect_eq "DirectInput presses of 30" 2 "$(grep -ac '^di down 30 ' <<<"$log")"
expect_eq "DirectInput releases of 30" 2 "$(grep -ac '^di up 30 ' <<<"$log")"

# The gap between the playback's last press and its first release.
lastDown=$(grep -a '^msg down vk=65 ' <<<"$log" | tail -1 | sed 's/.*t=//')
firstUp=$(grep -a '^msg up vk=65 ' <<<"$log" | sed -n 2p | sed 's/.*t=//')
gap=$((firstUp - lastDown))
echo "playback gap: $gap ms (recorded 1000, adjustment 300)"
if [ "$gap" -lt 660 ] || [ "$gap" -gt 760 ]; then
  fail "playback gap $gap ms is not 700 ms within the tolerance"
fi
# How soon after the key the playback began: at most one tick and a read.
trigger=$(grep -a '^di down 63 ' <<<"$log" | tail -1 | sed 's/.*t=//')
firstDown=$(grep -a '^msg down vk=65 ' <<<"$log" | sed -n 2p | sed 's/.*t=//')
echo "F5 to first played A: $((firstDown - trigger)) ms"
e2e_result
