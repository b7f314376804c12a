#!/usr/bin/env bash
# A save that fails after a recording raises its box from the tick. The box
# comes once the tick is over, and while it is open (likely behind the game)
# the hotkeys still work: F6 plays its slot into the stand-in.
. "$(dirname "$0")/e2e_lib.sh" "$1"

mkdir -p "$E2E_CONFIG"
printf 'brondel-macros 1\nF6: +D |100| -D\n' >"$E2E_CONFIG/macros.txt"
start_standin_and_brondel
# Every save fails from now on: a folder takes the macros file's name.
rm -f "$E2E_CONFIG/macros.txt"
mkdir "$E2E_CONFIG/macros.txt"

# Shift+F5, A, F5: the recording ends and its save fails. F6 is held a
# while: inside a box's loop a resting timer looks at the keys only every
# 100 ms.
out=$(driver "foreground:$VGS_TITLE" \
  down:42 down:63 wait:100 up:63 up:42 wait:300 \
  down:30 wait:200 up:30 wait:300 down:63 wait:50 up:63 wait:1500 \
  down:64 wait:250 up:64 wait:1000 \
  "dismiss:$FORM_TITLE:3000")
echo "$out"
box=$(grep -a '^box ' <<<"$out")
case "$box" in
  "box Cannot save"*) echo "ok: the box said so" ;;
  *) fail "no box about the failed save: '$box'" ;;
esac
# The stand-in's DirectInput device sees the played D whichever window has
# the focus (the box may have taken it).
log=$(standin_log)
presses=$(grep -ac '^di down 32 ' <<<"$log")
echo "D pressed $presses time(s) while the box was open"
[ "$presses" -ge 1 ] || fail "F6 did not play while the box was open"
e2e_result
