#!/usr/bin/env bash
# Another keyboard layout: with a French (AZERTY) keymap on the X server,
# the key at the US A position is Q. A macro recorded on that key plays the
# same physical key: the stand-in's key messages show the played press with
# the virtual key of the user's own press there ('Q', not the US chart's
# 'A'), and with its scan code, 30.
. "$(dirname "$0")/e2e_lib.sh" "$1"

# NOTE: each Wine process reads the X keymap when it starts, its desktop
# process too: end them all before the layout changes, and again after.
restore_layout() {
  wine_server_end
  setxkbmap -display "$DISPLAY" us
  wineserver -p >/dev/null 2>&1
}
# A session of the test's own goes with its X server and its prefix.
finish() {
  if [ -n "${E2E_OWN_SESSION:-}" ]; then e2e_cleanup; else e2e_cleanup; restore_layout; fi
}
trap finish EXIT
# Ended by a signal, the keymap is put back all the same: the tests after
# this one type on the US keymap.
trap 'exit 1' INT TERM PIPE HUP
# The key driver is a Wine process too: it goes with the server and
# starts again under the new keymap.
driver_stop
wine_server_end || exit 1
setxkbmap -display "$DISPLAY" fr || { fail "no French keymap"; exit 1; }
driver_start || { fail "the key driver did not start"; exit 1; }

mkdir -p "$E2E_CONFIG"
printf 'brondel-macros 1\r\nF5: +A |100| -A\r\n' >"$E2E_CONFIG/macros.txt"
start_standin_and_brondel

# The user's own press, through the X server: 'q' is the keycode of the US
# A position on this keymap. NOTE: X gives a key to the window that has
# its focus, which Wine's desktop may not have yet; press again until the
# stand-in has seen one.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  driver "foreground:$VGS_TITLE" >/dev/null
  timeout 3 xdotool search --name "^$VGS_TITLE\$" windowfocus --sync >/dev/null 2>&1
  xdotool key --delay 50 q
  for wait in 1 2 3 4 5 6 7 8 9 10; do
    standin_log | grep -aq "^msg down .* scan=30 " &&
      standin_log | grep -aq "^msg up .* scan=30 " && break 2
    sleep 0.1
  done
done
user=$(standin_log | grep -a '^msg down .* scan=30 ' | head -1 | sed 's/.*vk=\([0-9]*\).*/\1/')
expect_eq "the user's press at the US A position" 81 "$user"

before=$(standin_log | wc -l)
driver "foreground:$VGS_TITLE" wait:200 down:63 wait:50 up:63 wait:800 >/dev/null
played=$(standin_log | tail -n +"$((before + 1))" | grep -a '^msg down .* scan=30 ')
expect_eq "played presses of scan code 30" 20 "$(grep -c . <<<"$played")"
expect_eq "the played press's virtual key" "$user" \
  "$(head -1 <<<"$played" | sed 's/.*vk=\([0-9]*\).*/\1/')"
expect_eq "no press of the US chart's A" 0 \
  "$(standin_log | tail -n +"$((before + 1))" | grep -ac '^msg down vk=65 ')"
e2e_result
