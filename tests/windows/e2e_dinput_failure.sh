#!/usr/bin/env bash
# Without a usable DirectInput keyboard (no DirectInput at all, or a device
# that will not be acquired) the program shows the system's description in
# a box titled "Brondel", then opens its window anyway; function keys do
# nothing, and it closes without a further box.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"
cp "$E2E_BIN/stub/dinput8.dll" "$E2E_DIR/tool/"
start_standin || exit 1

for mode in create acquire; do
  echo "--- DirectInput failing at: $mode"
  start_brondel "$E2E_DIR/tool" BRONDEL_STUB_DINPUT="$mode" \
    WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};dinput8=n"
  box=$(driver "dismiss:Brondel:15000")
  echo "$box"
  if [ "$box" = "box none" ] || [ "$box" = "box " ]; then
    fail "$mode: no message box with the failure's description"
  fi
  expect_eq "$mode: window opens after the box" "waitwin 1" \
    "$(driver "waitwin:$FORM_TITLE:10000")"
  sleep 0.5
  out=$(driver "foreground:$VGS_TITLE" down:42 down:63 wait:100 up:63 up:42 \
    wait:300 scroll "dismiss:Brondel:500")
  expect_eq "$mode: no recording without a keyboard" "scroll 0" \
    "$(sed -n 2p <<<"$out")"
  expect_eq "$mode: only one box" "box none" "$(sed -n 3p <<<"$out")"
  expect_eq "$mode: closes without a further box" "gonewin 1" \
    "$(driver "close:$FORM_TITLE" "gonewin:$FORM_TITLE:5000")"
done
expect_eq "no Scroll Lock press: no recording ever started" 0 \
  "$(standin_log | grep -ac '^msg down vk=145 ')"
e2e_result
