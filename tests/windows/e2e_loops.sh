#!/usr/bin/env bash
# Slots that loop, played by Brondel.exe into the stand-in: F5 repeats while
# held (about a second: a pass every 200 ms and more, as Wine's injections
# take their time), F6 toggles from one tap to the next. The passes are
# counted from the stand-in's messages, by their system stamps; the status
# line says what runs meanwhile, and what it said before once it is over.
# F7 toggles keys alone, and a tap of right Shift ends it wherever it falls.
. "$(dirname "$0")/e2e_lib.sh" "$1"

IDLE="Default keys reading only..."
mkdir -p "$E2E_CONFIG"
printf 'brondel-macros 1\nF5 repeat: +A |400| -A |400|\nF6: +A |400| -A |400|\nF7 toggle: +N +M -N -M\n' \
  >"$E2E_CONFIG/macros.txt"
start_standin_and_brondel

# F6 made a toggle in the menu: Play mode (after Minimum key time, Keep
# macros, Open and Reload), F6, Toggle.
# (A moment for each menu to take the keyboard once it shows, and between
# the keys, on a busy machine.)
down() { local i; for ((i = 0; i < $1; i++)); do printf 'down:208 up:208 wait:30 '; done; }
# shellcheck disable=SC2046
out=$(driver "foreground:$FORM_TITLE" "rightclick:$FORM_TITLE" menus:1:5000 wait:200 $(down 5) \
  down:205 up:205 menus:2:5000 wait:200 $(down 5) down:205 up:205 menus:3:5000 wait:200 \
  $(down 2) down:28 up:28 menus:0:5000)
expect_eq "the menu and two submenus opened, then closed" \
  "foreground 1 menus 1 menus 2 menus 3 menus 0" "$(echo $out)"
for _ in $(seq 100); do
  grep -qa '^F6 toggle: ' "$E2E_CONFIG/macros.txt" && break
  sleep 0.05
done
grep -qa '^F6 toggle: +A |400| -A |400|$' "$E2E_CONFIG/macros.txt" ||
  fail "macros.txt: $(cat "$E2E_CONFIG/macros.txt")"
driver "foreground:$VGS_TITLE" >/dev/null

# The passes so far, one line each: the system stamps of A's first press and
# its last release ("<down> <up>"; the player sends each event twenty times,
# and the pass's wait begins after the last).
passes() {
  standin_log | awk '
    $1 == "msg" && $3 == "vk=65" {
      split($6, t, "=")
      if ($2 == "down" && !down) { n++; start[n] = t[2]; end[n] = "" }
      if ($2 == "up" && n > 0) end[n] = t[2]
      down = ($2 == "down") }
    END { for (i = 1; i <= n; i++) print start[i], end[i] }'
}
# stamp <down|up> <vk> <n>: the system stamp of the key's n-th such message.
stamp() {
  standin_log | awk -v kind="$1" -v vk="vk=$2" -v n="$3" '
    $1 == "msg" && $2 == kind && $3 == vk && ++seen == n { split($6, t, "="); print t[2]; exit }'
}
status_is() { driver "texts:$FORM_TITLE" | grep -qxF "text $1"; }
# wait_status <text> <ms>: until the status line says it.
wait_status() {
  local waited=0
  until status_is "$1"; do
    waited=$((waited + 100))
    [ $waited -gt "$2" ] && return 1
    sleep 0.1
  done
}

echo "--- a repeat held for about a second"
out=$(driver down:63 wait:300 "texts:$FORM_TITLE" wait:700 up:63)
grep -qxF "text Repeating F5" <<<"$out" || fail "the status line during the repeat: $out"
wait_status "$IDLE" 5000 || fail "the status line after the repeat"
list=$(passes)
echo "F5 held from $(stamp down 116 1) to $(stamp up 116 1); passes (A down, A up):"
echo "$list"
count=$(grep -c . <<<"$list")
# (Under Wine a pass takes 300-400 ms: its injections are slow. The count
# that the stamps imply is checked below.)
[ "$count" -ge 2 ] && [ "$count" -le 6 ] || fail "$count passes in a second"
letGo=$(stamp up 116 1)
first=1
while read -r down up; do
  [ -n "$up" ] || fail "A not let go in the pass from $down"
  # Each pass after the first began while F5 was down (30 ms: the seam's
  # read and the first injection).
  [ $first = 1 ] || [ "$down" -le $((letGo + 30)) ] || fail "a pass began at $down, F5 up at $letGo"
  first=0
  last_up=$up
done <<<"$list"
# ...and the last one ended after F5 was let go: none was left out.
[ $((last_up + 100)) -ge $((letGo - 30)) ] || fail "the repeat ended at $last_up, F5 up at $letGo"
expect_eq "A not down after the repeat" "keystate 65 0" "$(driver keystate:65)"

echo "--- a toggle started and stopped"
before=$count
driver down:64 wait:50 up:64 >/dev/null
waited=0
until [ "$(passes | grep -c .)" -ge $((before + 3)) ]; do
  waited=$((waited + 100))
  [ $waited -gt 5000 ] && { fail "the toggle does not run on with F6 up"; break; }
  sleep 0.1
done
status_is "Looping F6" || fail "the status line during the toggle"
driver down:64 wait:50 up:64 >/dev/null
wait_status "$IDLE" 5000 || fail "the status line after the toggle"
# Nothing starts after it ended, the press that ended it included.
ended=$(passes | grep -c .)
wait_for_count '^msg up vk=65 ' 1 1000
list=$(passes | tail -n +$((before + 1)))
echo "F6 pressed again at $(stamp down 117 2); passes (A down, A up):"
echo "$list"
expect_eq "passes after the toggle ended" "$ended" "$(passes | grep -c .)"
stop=$(stamp down 117 2)
read -r down up <<<"$(tail -1 <<<"$list")"
[ "$down" -le $((stop + 30)) ] || fail "a pass began at $down, after the press at $stop"
[ $((up + 100)) -ge $((stop - 30)) ] || fail "the toggle ended at $up, before the press at $stop"
expect_eq "A not down after the toggle" "keystate 65 0" "$(driver keystate:65)"

echo "--- right Shift tapped while a toggle of keys alone runs"
# A pass is four events and nothing else: under Wine their injections take
# most of its time, and a tap of 40 ms falls among them.
for tap in 1 2 3 4 5; do
  driver down:65 wait:30 up:65 wait:$((150 + 37 * tap)) down:54 wait:40 up:54 >/dev/null
  if ! wait_status "$IDLE" 3000; then
    fail "right Shift tapped $((150 + 37 * tap)) ms after F7 left the toggle running"
    driver down:65 wait:30 up:65 >/dev/null
    wait_status "$IDLE" 5000
  fi
  expect_eq "N and M not down after the tap" "keystate 78 0 keystate 77 0" \
    "$(driver keystate:78 keystate:77 | paste -sd' ')"
done

echo "--- a recording says so"
driver down:42 down:63 wait:100 up:63 up:42 >/dev/null
wait_status "Recording F5" 3000 || fail "the status line during a recording"
driver down:63 wait:50 up:63 >/dev/null
wait_status "$IDLE" 3000 || fail "the status line after the recording"
e2e_result
