#!/usr/bin/env bash
# The right-click menu of the real window under Wine: a macros file edited
# while Brondel runs is read again from the menu and the played gap follows
# it; the minimum key time chosen in the menu is kept in settings.ini.
. "$(dirname "$0")/e2e_lib.sh" "$1"

mkdir -p "$E2E_CONFIG"
printf 'brondel-macros 1\r\nF5: +A |800| -A\r\n' >"$E2E_CONFIG/macros.txt"

start_standin_and_brondel

# Plays F5 into the stand-in; prints the gap from the last press of the
# playback's A to its first release. <ms>: how long the playback may take.
play_gap() {
  local before ups
  before=$(standin_log | wc -l)
  ups=$(standin_log | grep -ac '^msg up vk=65 ')
  driver "foreground:$VGS_TITLE" wait:200 down:63 wait:50 up:63 >/dev/null
  wait_for_count '^msg up vk=65 ' $((ups + 20)) "$1"
  local log
  log=$(standin_log | tail -n +"$((before + 1))")
  local lastDown firstUp
  lastDown=$(grep -a '^msg down vk=65 ' <<<"$log" | tail -1 | sed 's/.*t=//')
  firstUp=$(grep -a '^msg up vk=65 ' <<<"$log" | head -1 | sed 's/.*t=//')
  [ -n "$lastDown" ] && [ -n "$firstUp" ] && echo $((firstUp - lastDown))
}

gap=$(play_gap 1500)
echo "from the file: gap ${gap:-none} ms (800 - 300)"
[ -n "$gap" ] && [ "$gap" -ge 440 ] && [ "$gap" -le 600 ] || fail "gap ${gap:-none}, not 500"

# Edited, then Minimum key time, Keep macros, Open, Reload: Enter. The
# keys go once the menu is open; the menu takes them in order.
printf 'brondel-macros 1\r\nF5: +A |1500| -A\r\n' >"$E2E_CONFIG/macros.txt"
out=$(driver "foreground:$FORM_TITLE" "rightclick:$FORM_TITLE" menus:1:5000 \
  down:208 up:208 down:208 up:208 down:208 up:208 down:208 up:208 \
  down:28 up:28 menus:0:5000)
expect_eq "the menu opened, then closed" "foreground 1 menus 1 menus 0" "$(echo $out)"
gap=$(play_gap 2200)
echo "after the reload: gap ${gap:-none} ms (1500 - 300)"
# (Wide enough for a busy machine; what counts is 1200, not the 500 before.)
[ -n "$gap" ] && [ "$gap" -ge 1140 ] && [ "$gap" -le 1300 ] || fail "gap ${gap:-none}, not 1200"

# Minimum key time, its first choice (0 ms): Right opens the submenu.
out=$(driver "foreground:$FORM_TITLE" "rightclick:$FORM_TITLE" menus:1:5000 \
  down:208 up:208 down:205 up:205 menus:2:5000 down:28 up:28 menus:0:5000)
expect_eq "the menu and its submenu opened, then closed" "foreground 1 menus 1 menus 2 menus 0" \
  "$(echo $out)"
for _ in $(seq 100); do
  grep -qa '^MinKeyTime=0' "$E2E_CONFIG/settings.ini" 2>/dev/null && break
  sleep 0.05
done
settings=$(tr -d '\r' <"$E2E_CONFIG/settings.ini" 2>/dev/null)
grep -q '^MinKeyTime=0$' <<<"$settings" || fail "settings.ini: '$settings'"
echo "settings.ini: $(tr '\n' ' ' <<<"$settings")"
e2e_result
