#!/usr/bin/env bash
# With no DirectInput (a dinput8.dll whose DirectInput8Create fails), the
# program shows the system's description in a box titled "Brondel", then
# opens its window anyway; function keys do nothing and it closes cleanly.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"
cp "$E2E_BIN/stub/dinput8.dll" "$E2E_DIR/tool/"
start_standin || exit 1
start_brondel "$E2E_DIR/tool" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};dinput8=n"

box=$(driver "dismiss:Brondel:15000")
echo "$box"
if [ "$box" = "box none" ] || [ "$box" = "box " ]; then
  fail "no message box with the failure's description"
fi
expect_eq "window opens after the box" "waitwin 1" \
  "$(driver "waitwin:$FORM_TITLE:10000")"
sleep 0.5
out=$(driver "foreground:$VGS_TITLE" down:42 down:63 wait:100 up:63 up:42 \
  wait:300 scroll "dismiss:Brondel:500")
expect_eq "no recording without a keyboard" "scroll 0" "$(sed -n 2p <<<"$out")"
expect_eq "only one box" "box none" "$(sed -n 3p <<<"$out")"
expect_eq "closes without a further box" "gonewin 1" \
  "$(driver "close:$FORM_TITLE" "gonewin:$FORM_TITLE:5000")"
e2e_result
