#!/usr/bin/env bash
# A function key plays at its press, also where the keyboard's reads lag
# its change event (the event at once, the key in the state 30 ms later,
# as a DirectInput device may do) and the press comes as the window is
# about to rest: F5 held a second plays its slot while it is still held.
# (A rest that cleared the event as it began, its read not showing the
# press yet, would sleep through it until its release.)
. "$(dirname "$0")/e2e_lib.sh" "$1"

mkdir -p "$E2E_CONFIG"
printf 'brondel-macros 1\r\nF5: +A |100| -A\r\n' >"$E2E_CONFIG/macros.txt"
install_brondel "$E2E_DIR/tool"
cp "$E2E_BIN/stub/dinput8.dll" "$E2E_DIR/tool/"
start_standin || exit 1
start_brondel "$E2E_DIR/tool" BRONDEL_STUB_DINPUT=lag \
  WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};dinput8=n"
wait_for_form
driver "foreground:$VGS_TITLE" >/dev/null

# Each round: a second without a key, so the window rests; a tap of X
# wakes it, to settle for 50 ms (X never shows: it was up again before
# its press could) and tick 50 ms more; F5 pressed 85 ms after the tap
# shows only after those 100 ms, as the window goes back to rest. Held a
# second.
for round in 1 2 3; do
  before=$(standin_log | wc -l)
  ups=$(standin_log | grep -ac '^msg up vk=65 ')
  driver wait:1000 down:45 wait:10 up:45 wait:75 down:63 wait:1000 up:63 >/dev/null
  wait_for_count '^msg up vk=65 ' $((ups + 20)) 3000
  log=$(standin_log | tail -n +"$((before + 1))")
  tapped=$(grep -a '^msg down vk=88 ' <<<"$log" | head -1 | sed 's/.*t=//')
  pressed=$(grep -a '^msg down vk=116 ' <<<"$log" | head -1 | sed 's/.*t=//')
  released=$(grep -a '^msg up vk=116 ' <<<"$log" | head -1 | sed 's/.*t=//')
  played=$(grep -a '^msg down vk=65 ' <<<"$log" | head -1 | sed 's/.*t=//')
  if [ -z "$pressed" ] || [ -z "$released" ] || [ -z "$played" ]; then
    fail "round $round: F5 at ${pressed:-?}, let go at ${released:-?}, A at ${played:-none}"
    continue
  fi
  echo "round $round: F5 pressed $((pressed - ${tapped:-0})) ms after X, A played $((played - pressed)) ms after F5's press, F5 let go after $((released - pressed)) ms"
  [ "$played" -lt "$released" ] ||
    fail "round $round: the slot played only at F5's release ($((played - pressed)) ms after its press)"
done
e2e_result
