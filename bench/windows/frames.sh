#!/usr/bin/env bash
# Taps seen by a game that reads DirectInput once per frame, for the
# Windows build under Wine: 20 human taps typed with key_driver.exe and
# recorded by the real Brondel.exe, then played at adjustment 300 and 0,
# with the minimum key time at its default (40) and at 0, into the stand-in
# game at 60 and at 30 frames a second. Prints a Markdown table.
# Runs inside a Wine session (tests/windows/wine_session.sh). The programs'
# own complaints go to the standard error (scripts/bench keeps them).
#   bench/windows/frames.sh <build/windows>
set -uo pipefail
build="$(cd "$1" && pwd)"
bin="$build/tests/windows/bin"
game="$build/bench/windows/brondel_frame_game.exe"
form="Brondel Player [Experimental]"
title="Brondel frame game"
work=$(mktemp -d /tmp/brondel-frames.XXXXXX)
cp "$bin/Brondel.exe" "$work/"
driver() { wine "$bin/key_driver.exe" "$@" | tr -d '\r'; }

# 20 taps: letters (A S D W J K), held 40-140 ms, 120-600 ms apart, now
# and then the same key twice; as key_driver commands.
taps=$(awk 'BEGIN { srand(11); split("30 31 32 17 36 37", keys, " "); key = keys[1]
  for (i = 0; i < 20; i++) {
    if (rand() > 0.25) key = keys[int(rand() * 6) + 1]
    printf "wait:%d down:%d wait:%d up:%d ", 120 + rand() * 480, key, 40 + rand() * 100, key }}')
# Letters that went down in a frame, after line $2 of the log $1.
seen() { tail -n +"$(($2 + 1))" "$1" | tr -d '\r' |
  awk '$1 == "seen" && ($2 == 30 || $2 == 31 || $2 == 32 || $2 == 17 || $2 == 36 || $2 == 37)' |
  wc -l; }
lines() { wc -l <"$1"; }
# Waits until the game has seen nothing new for 3 s: the playback is over.
# NOTE: under Wine each injection waits for the system's hooks, some
# 1.3 ms on an idle machine and several on a busy one: 40 events of 20
# injections can take seconds even where the macro's own waits are none.
settle() {
  local before=-1 now
  for _ in $(seq 40); do
    sleep 3
    now=$(lines "$1")
    [ "$now" = "$before" ] && return
    before=$now
  done
}

echo "| frame rate | played at adjustment | min key time, ms | taps seen in a frame |"
echo "|---:|---:|---:|---:|"
for hz in 60 30; do
  for min in 40 0; do
    log="$work/game-$hz-$min.log"
    wine "$game" "$hz" >"$log" &
    gamePid=$!
    (cd "$work" && exec wine ./Brondel.exe --min-key-time "$min" >&2) &
    brondelPid=$!
    driver "waitwin:$form:15000" "waitwin:$title:15000" >/dev/null
    for _ in $(seq 100); do grep -q '^ready' "$log" 2>/dev/null && break; sleep 0.1; done
    sleep 1
    driver "foreground:$title" >/dev/null
    mark=$(lines "$log")
    # Shift+F5, the taps, F5: a recording; the game sees the taps as typed.
    # shellcheck disable=SC2086
    driver down:42 down:63 wait:100 up:63 up:42 wait:200 $taps wait:300 \
      down:63 wait:50 up:63 >/dev/null
    settle "$log"
    typed=$(seen "$log" "$mark")
    [ "$min" = 40 ] && echo "| $hz Hz | (typed) | - | $typed of 20 |"
    for adjust in 300 0; do
      [ "$adjust" = 0 ] && driver "scrollleft:$form" >/dev/null
      mark=$(lines "$log")
      driver "foreground:$title" down:63 wait:50 up:63 >/dev/null
      settle "$log"
      label=$min; [ "$min" = 40 ] && label="40 (default)"
      echo "| $hz Hz | $adjust | $label | $(seen "$log" "$mark") of 20 |"
    done
    driver "close:$form" "close:$title" "gonewin:$form:5000" "gonewin:$title:5000" >/dev/null
    kill "$gamePid" "$brondelPid" 2>/dev/null
    wait "$gamePid" "$brondelPid" 2>/dev/null
  done
done
rm -rf "$work"
