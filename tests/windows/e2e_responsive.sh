#!/usr/bin/env bash
# A 10 s recording holds the window's thread, yet the window stays alive to
# the system: a message sent to it (SendMessageTimeout, as Windows and other
# programs ask whether a window lives) is answered within a second all
# along, and the window never counts as hung (IsHungAppWindow). The
# recording itself goes on and ends as usual.
. "$(dirname "$0")/e2e_lib.sh" "$1"

start_standin_and_brondel

out=$(driver "foreground:$VGS_TITLE" \
  down:42 down:63 wait:100 up:63 up:42 wait:1000 scroll \
  "alive:$FORM_TITLE:1000" wait:2000 "alive:$FORM_TITLE:1000" "hung:$FORM_TITLE" \
  wait:2500 down:30 wait:100 up:30 wait:2500 \
  "alive:$FORM_TITLE:1000" "hung:$FORM_TITLE" wait:1500 "alive:$FORM_TITLE:1000" scroll \
  down:63 wait:50 up:63 wait:800 scroll)
echo "$out"
expect_eq "recording" "scroll 1" "$(grep -a '^scroll' <<<"$out" | sed -n 1p)"
expect_eq "still recording after 10 s" "scroll 1" "$(grep -a '^scroll' <<<"$out" | sed -n 2p)"
expect_eq "recording ended" "scroll 0" "$(grep -a '^scroll' <<<"$out" | sed -n 3p)"
expect_eq "questions answered within 1 s" "4" "$(grep -ac '^alive 1 ' <<<"$out")"
expect_eq "never hung" "0" "$(grep -ac '^hung 1' <<<"$out")"
e2e_result
