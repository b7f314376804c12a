#!/usr/bin/env bash
# The start button: brings back a minimized emulator (by click and by
# Alt+S), brings forward one that is not minimized, and with no emulator running starts the program found in the
# tool's folder, or else the one the registry names.
. "$(dirname "$0")/e2e_lib.sh" "$1"

REG_KEY='HKLM\SOFTWARE\Connectix\Connectix Virtual Game Station\General'

stop_brondel() {
  driver "close:$FORM_TITLE" "gonewin:$FORM_TITLE:5000" >/dev/null
  wait_brondel_gone
}

# 1. A running, minimized emulator comes back.
start_standin_and_brondel
# A click activates the tool's window before the button sees it.
out=$(driver "minimize:$VGS_TITLE" wait:500 "iconic:$VGS_TITLE" \
  "foreground:$FORM_TITLE" "click:$FORM_TITLE" wait:1500 "iconic:$VGS_TITLE" \
  active)
expect_eq "minimized first" "iconic 1" "$(sed -n 1p <<<"$out")"
expect_eq "restored by the button" "iconic 0" "$(sed -n 3p <<<"$out")"
expect_eq "emulator active" "active $VGS_TITLE" "$(sed -n 4p <<<"$out")"
out=$(driver "minimize:$VGS_TITLE" wait:500 "foreground:$FORM_TITLE" \
  down:56 down:31 wait:30 up:31 up:56 wait:1500 "iconic:$VGS_TITLE" \
  keystate:18 keystate:32)
expect_eq "restored by Alt+S" "iconic 0" "$(sed -n 2p <<<"$out")"
expect_eq "Alt released" "keystate 18 0" "$(sed -n 3p <<<"$out")"
expect_eq "Space released" "keystate 32 0" "$(sed -n 4p <<<"$out")"
# Not minimized, it has nothing to restore: the button brings it to the
# front and leaves no window menu open to take the player's next keys.
menus=$(standin_log | grep -c "^menu enter")
driver "foreground:$FORM_TITLE" "click:$FORM_TITLE" wait:500 down:30 wait:30 up:30 \
  wait:300 >/dev/null
expect_eq "no window menu over a restored emulator" "$menus" \
  "$(standin_log | grep -c "^menu enter")"
expect_eq "the next key reaches the emulator" 1 \
  "$(standin_log | grep -c "^msg down vk=65 ")"
expect_eq "no second emulator" 1 \
  "$(xwininfo -root -tree 2>/dev/null | grep -cF "\"$VGS_TITLE\"")"
driver "close:$VGS_TITLE" "gonewin:$VGS_TITLE:5000" >/dev/null
stop_brondel

# 2. Not running: the first *vgs.exe in the tool's folder is started.
install_brondel "$E2E_DIR/folder"
cp "$E2E_BIN/vgs_standin.exe" "$E2E_DIR/folder/testvgs.exe"
start_brondel "$E2E_DIR/folder"
driver "waitwin:$FORM_TITLE:15000" >/dev/null
expect_eq "started from the folder" "waitwin 1" \
  "$(driver "click:$FORM_TITLE" "waitwin:$VGS_TITLE:10000")"
driver "close:$VGS_TITLE" "gonewin:$VGS_TITLE:5000" >/dev/null
stop_brondel

# 3. Not in the folder: the registry's Location (32-bit view) is started.
mkdir -p "$E2E_DIR/emulator"
cp "$E2E_BIN/vgs_standin.exe" "$E2E_DIR/emulator/"
location=$(winepath -w "$E2E_DIR/emulator/vgs_standin.exe" 2>/dev/null | tr -d '\r')
wine reg add "$REG_KEY" /v Location /d "$location" /reg:32 /f >/dev/null 2>&1
start_brondel "$E2E_DIR/tool"
driver "waitwin:$FORM_TITLE:15000" >/dev/null
expect_eq "started from the registry" "waitwin 1" \
  "$(driver "click:$FORM_TITLE" "waitwin:$VGS_TITLE:10000")"
wine reg delete "$REG_KEY" /v Location /reg:32 /f >/dev/null 2>&1
e2e_result
