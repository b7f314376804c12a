#!/usr/bin/env bash
# RecordKeys=all in settings.ini: Shift+F5, then Z, X and Space tapped, F5;
# the macros file names them, and F5 plays them into the stand-in emulator
# as key messages with their own virtual keys and scan codes (Z 90/44,
# X 88/45, Space 32/57) and as DirectInput codes 44, 45 and 57, in order,
# with no key left down.
. "$(dirname "$0")/e2e_lib.sh" "$1"

mkdir -p "$E2E_CONFIG"
printf '[Brondel]\r\nRecordKeys=all\r\n' >"$E2E_CONFIG/settings.ini"
start_standin_and_brondel

out=$(driver "foreground:$VGS_TITLE" \
  down:42 down:63 wait:100 up:63 up:42 waitscroll:1:2000 \
  down:44 wait:100 up:44 wait:100 down:45 wait:100 up:45 wait:100 \
  down:57 wait:100 up:57 wait:300 \
  down:63 wait:50 up:63 waitscroll:0:2000 \
  wait:300 down:63 wait:50 up:63)
# The playback is over with its last release of Space (the user's own and 20).
wait_for_count '^msg up vk=32 ' 21 3000
out+=$'\n'$(driver keystate:90 keystate:88 keystate:32)
echo "$out"
expect_eq "stand-in has the focus" "foreground 1" "$(sed -n 1p <<<"$out")"
expect_eq "Z released" "keystate 90 0" "$(sed -n 4p <<<"$out")"
expect_eq "X released" "keystate 88 0" "$(sed -n 5p <<<"$out")"
expect_eq "Space released" "keystate 32 0" "$(sed -n 6p <<<"$out")"

macros=$(tr -d '\r' <"$E2E_CONFIG/macros.txt")
echo "$macros"
if ! grep -Eq '^F5: \+Z \|[0-9]+\| -Z \|[0-9]+\| \+X \|[0-9]+\| -X \|[0-9]+\| \+Space \|[0-9]+\| -Space$' <<<"$macros"; then
  fail "the macros file does not hold F5: +Z -Z +X -X +Space -Space"
fi

log=$(standin_log)
for key in "90 44 Z" "88 45 X" "32 57 Space"; do
  read -r vk scan name <<<"$key"
  # The user's own press and release, and the playback's 20 + 20, each with
  # the key's scan code.
  expect_eq "$name presses seen" 21 "$(grep -ac "^msg down vk=$vk scan=$scan ext=0 " <<<"$log")"
  expect_eq "$name releases seen" 21 "$(grep -ac "^msg up vk=$vk scan=$scan ext=0 " <<<"$log")"
  expect_eq "DirectInput presses of $scan" 2 "$(grep -ac "^di down $scan " <<<"$log")"
  expect_eq "DirectInput releases of $scan" 2 "$(grep -ac "^di up $scan " <<<"$log")"
done
# The played keys in the recorded order: the last six DirectInput changes
# of the three keys (the stand-in logs the changes of one read in code
# order, so the trigger's F5 may stand after the first of them).
played=$(grep -aE '^di (down|up) (44|45|57) ' <<<"$log" | tail -6 | cut -d' ' -f2,3 | paste -sd' ')
expect_eq "played in order" "down 44 up 44 down 45 up 45 down 57 up 57" "$played"
e2e_result
