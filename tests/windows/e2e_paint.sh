#!/usr/bin/env bash
# A window laid over Brondel's during a recording and taken away again: the
# recording, which holds the program's thread, draws the window again at
# once, and the recording goes on.
. "$(dirname "$0")/e2e_lib.sh" "$1"

start_standin_and_brondel

out=$(driver "foreground:$VGS_TITLE" "red:$FORM_TITLE" \
  down:42 down:63 wait:100 up:63 up:42 wait:300 scroll \
  "cover:$FORM_TITLE:300" wait:300 "red:$FORM_TITLE" scroll \
  down:63 wait:50 up:63 waitscroll:0:2000)
echo "$out"
expect_eq "stand-in has the focus" "foreground 1" "$(sed -n 1p <<<"$out")"
expect_eq "no red before" "red 0" "$(sed -n 2p <<<"$out")"
expect_eq "Scroll Lock while recording" "scroll 1" "$(sed -n 3p <<<"$out")"
expect_eq "no red left after the cover went, while recording" "red 0" "$(sed -n 4p <<<"$out")"
expect_eq "still recording" "scroll 1" "$(sed -n 5p <<<"$out")"
expect_eq "Scroll Lock after recording" "scroll 0" "$(sed -n 6p <<<"$out")"
e2e_result
