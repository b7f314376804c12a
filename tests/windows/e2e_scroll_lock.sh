#!/usr/bin/env bash
# The user toggles Scroll Lock while another program has the focus, between
# recordings: a recording must still turn the light on, and a playback turn
# it off, whatever Brondel's own thread last saw of the key.
. "$(dirname "$0")/e2e_lib.sh" "$1"

start_standin_and_brondel

# Shift+F5, A, F5 records; F5 alone plays. Scan 70 is Scroll Lock.
out=$(driver "foreground:$VGS_TITLE" scroll \
  down:70 wait:50 up:70 wait:300 scroll \
  down:42 down:63 wait:100 up:63 up:42 wait:300 scroll \
  down:30 wait:100 up:30 wait:300 \
  down:63 wait:50 up:63 waitscroll:0:2000 \
  down:70 wait:50 up:70 wait:300 scroll \
  down:63 wait:50 up:63 waitscroll:0:3000)
echo "$out"
expect_eq "stand-in has the focus" "foreground 1" "$(sed -n 1p <<<"$out")"
expect_eq "Scroll Lock after start-up" "scroll 0" "$(sed -n 2p <<<"$out")"
expect_eq "the user turned it on" "scroll 1" "$(sed -n 3p <<<"$out")"
expect_eq "still on while recording" "scroll 1" "$(sed -n 4p <<<"$out")"
expect_eq "off after recording" "scroll 0" "$(sed -n 5p <<<"$out")"
expect_eq "the user turned it on again" "scroll 1" "$(sed -n 6p <<<"$out")"
expect_eq "off after playback" "scroll 0" "$(sed -n 7p <<<"$out")"
e2e_result
