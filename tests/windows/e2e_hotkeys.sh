#!/usr/bin/env bash
# PlayKeys=F13 ... F24 in settings.ini: F17 (scan code 104) plays slot 5,
# still F5 in the macros file and on the status line; F5 plays nothing.
# Keys a slot plays start and end nothing: a played F17 plays no slot 5,
# a played right Shift (the abort key) does not end its own playback.
. "$(dirname "$0")/e2e_lib.sh" "$1"

mkdir -p "$E2E_CONFIG"
printf '[Brondel]\r\nPlayKeys=F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24\r\n' \
  >"$E2E_CONFIG/settings.ini"
printf 'brondel-macros 1\r\nF2: +F17 |700| -F17\r\nF3: +RightShift |700| -RightShift +B |400| -B\r\nF5: +A |700| -A\r\n' \
  >"$E2E_CONFIG/macros.txt"
start_standin_and_brondel
driver "foreground:$VGS_TITLE" >/dev/null

echo "--- F5 plays nothing, F17 plays slot 5"
driver down:63 wait:50 up:63 >/dev/null
out=$(driver down:104 wait:150 "texts:$FORM_TITLE" up:104)
grep -qxF "text Playing F5" <<<"$out" || fail "the status line while F17 plays: $out"
wait_for_count '^msg up vk=65 ' 20 5000 || fail "F17 played no slot 5"
log=$(standin_log)
expect_eq "A pressed by slot 5, once" 20 "$(grep -ac '^msg down vk=65 ' <<<"$log")"
# The user's F5 came first: had it played, A would be there before F17.
first_a=$(grep -an '^msg down vk=65 ' <<<"$log" | head -1 | cut -d: -f1)
# (F17 by its scan code: Wine gives its messages a virtual key of its own.)
first_f17=$(grep -an '^msg down vk=[0-9]* scan=104 ' <<<"$log" | head -1 | cut -d: -f1)
[ -n "$first_f17" ] && [ -n "$first_a" ] && [ "$first_a" -gt "$first_f17" ] ||
  fail "A at line $first_a of the log, F17 at $first_f17: $(head -5 <<<"$log")"

echo "--- keys a slot plays trigger nothing"
f17_ups=$(standin_log | grep -ac '^msg up vk=[0-9]* scan=104 ')
driver down:101 wait:50 up:101 >/dev/null
wait_for_count '^msg up vk=[0-9]* scan=104 ' $((f17_ups + 20)) 5000 || fail "F14 played no F17"
driver down:102 wait:50 up:102 >/dev/null
wait_for_count '^msg up vk=66 ' 20 5000 || fail "the played right Shift ended its playback"
log=$(standin_log)
expect_eq "no slot 5 from the played F17" 20 "$(grep -ac '^msg down vk=65 ' <<<"$log")"
expect_eq "released after it all" "keystate 65 0 keystate 66 0 keystate 128 0 keystate 161 0" \
  "$(echo $(driver keystate:65 keystate:66 keystate:128 keystate:161))"
e2e_result
