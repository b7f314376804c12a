#!/usr/bin/env bash
# A function key plays on its next press however its last recording or
# playback ended, also after the polling timer rested in between (with
# every key up and nothing touched): after a playback longer than the tap
# that started it, after one shorter than the tap, and after a recording
# that the length limit ended. (After one that the idle limit ended:
# e2e_idle_limit.sh.)
. "$(dirname "$0")/e2e_lib.sh" "$1"

start_standin_and_brondel
driver "foreground:$VGS_TITLE" >/dev/null

# Waits until the stand-in has logged nothing new for a second: a long
# playback is over.
wait_quiet() {
  local lines=-1 now waited=0
  while now=$(standin_log | wc -l) && [ "$now" != "$lines" ] && [ $waited -lt 180 ]; do
    lines=$now
    sleep 1
    waited=$((waited + 1))
  done
}

# F6: A held 1000 ms, so the playback waits 700 ms, far past a 50 ms tap.
driver down:42 down:64 wait:100 up:64 up:42 wait:300 down:30 wait:1000 \
  up:30 wait:300 down:64 wait:50 up:64 wait:500 >/dev/null
expect_play "F6, playback longer than the tap" 64 50 1500
sleep 0.5
expect_play "F6 again" 64 50 1500

# F7: a short tap of A, so the playback is over within the 400 ms tap.
driver down:42 down:65 wait:100 up:65 up:42 wait:300 down:30 wait:30 \
  up:30 wait:300 down:65 wait:50 up:65 wait:500 >/dev/null
expect_play "F7, playback shorter than the tap" 65 400 500
sleep 0.5
expect_play "F7 again" 65 400 500

# F8 until the length limit ends the recording. The fault needs an ending
# with every key up, that is on a release; an ending on a press is
# followed by the release, which wakes the timer anyway: record again then
# (Shift+F8 records whatever the latch) with another rhythm.
ended=""
for ms in 3 4 5 3 4 5; do
  out=$(driver down:42 down:66 wait:100 up:66 up:42 wait:300 \
    "tapsuntilscrolloff:30:6000:$ms")
  echo "length limit, taps ${ms} ms apart: $out"
  case "$out" in
    *release) ended=release; break ;;
    *never) fail "the length limit never ended the recording"; break ;;
  esac
  sleep 0.5
done
sleep 0.5
if [ "$ended" = release ]; then
  expect_play "F8 after the length limit" 66 50 3000
  # The slot's thousand taps would play for a minute more: right Shift
  # ends the playback, its keys let go.
  driver down:54 wait:100 up:54 >/dev/null
  wait_quiet
else
  echo "SKIP: every recording ended with a key down"
fi

e2e_result
