#!/usr/bin/env bash
# Taps far shorter than the adjustment are recorded (A for 30 ms, A again
# 30 ms later, S and D together for 30 ms) and played at 300: by the times
# DirectInput gives the stand-in's buffered key data, each key is held, and
# kept up between its taps, at least the minimum key time less 1 ms. Once
# with the default, 40 ms, once with --min-key-time 100.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"
start_standin "$E2E_BIN/vgs_standin.exe" --buffered || exit 1

# The playback's holds and ups of A, S and D from the buffered DirectInput
# lines after the last F5 press: "hold <scan> <ms>" and "up <scan> <ms>".
spans() {
  standin_log | awk '
    $1 == "dib" && $3 == 63 && $2 == "down" { n = 0; delete down; delete since }
    $1 == "dib" && ($3 == 30 || $3 == 31 || $3 == 32) {
      split($4, t, "="); code = $3; isDown = ($2 == "down")
      if (isDown == ((code in down) ? down[code] : 0)) next
      if (code in since) line[++n] = (isDown ? "up " : "hold ") code " " (t[2] - since[code])
      down[code] = isDown; since[code] = t[2] }
    END { for (i = 1; i <= n; i++) print line[i] }'
}

for min in 40 100; do
  E2E_BRONDEL_ARGS=()
  [ "$min" != 40 ] && E2E_BRONDEL_ARGS=(--min-key-time "$min")
  start_brondel "$E2E_DIR/tool"
  wait_for_form
  ups=$(standin_log | grep -ac '^dib up 32 ')
  # (The light goes on as the recording starts, a moment before its first
  # read of the keys: taps of 30 ms wait for the recording to run.)
  driver "foreground:$VGS_TITLE" \
    down:42 down:63 wait:100 up:63 up:42 waitscroll:1:2000 wait:300 \
    down:30 wait:30 up:30 wait:30 down:30 wait:30 up:30 wait:100 \
    down:31 down:32 wait:30 up:31 up:32 wait:300 \
    down:63 wait:50 up:63 waitscroll:0:2000 wait:300 \
    down:63 wait:50 up:63 >/dev/null
  # The playback ends with D let go (the user's D, then the played one).
  wait_for_count '^dib up 32 ' $((ups + 2)) 1500
  out=$(spans)
  echo "min key time $min:"; echo "$out"
  expect_eq "holds of A ($min)" 2 "$(grep -c '^hold 30 ' <<<"$out")"
  expect_eq "ups of A ($min)" 1 "$(grep -c '^up 30 ' <<<"$out")"
  expect_eq "holds of S ($min)" 1 "$(grep -c '^hold 31 ' <<<"$out")"
  expect_eq "holds of D ($min)" 1 "$(grep -c '^hold 32 ' <<<"$out")"
  while read -r kind code ms; do
    [ -n "$kind" ] || continue
    [ "$ms" -ge $((min - 1)) ] || fail "$kind of $code lasted $ms ms, less than $min"
  done <<<"$out"
  # The next copy must find no other running.
  driver "close:$FORM_TITLE" "gonewin:$FORM_TITLE:5000" >/dev/null
  wait_brondel_gone
done
e2e_result
