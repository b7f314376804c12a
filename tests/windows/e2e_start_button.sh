#!/usr/bin/env bash
# The start button: brings back a minimized or maximized emulator (by click
# and by Alt+S) without sending it keys, brings forward one that is neither,
# and with no emulator running starts the program found in the tool's
# folder, or else the one the registry names, in the folder that holds it.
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
# The window menu's Restore command, not Alt+Space, R: no key message, no
# menu (where the item's letter is not R it stayed open over the game).
expect_eq "no restore keys" 0 "$(standin_log | grep -cE "^(msg .* vk=(18|32|82) |syschar|menu enter)")"
out=$(driver "maximize:$VGS_TITLE" wait:500 "zoomed:$VGS_TITLE" "foreground:$FORM_TITLE" \
  "click:$FORM_TITLE" wait:1500 "zoomed:$VGS_TITLE")
expect_eq "maximized first" "zoomed 1" "$(sed -n 1p <<<"$out")"
expect_eq "maximized restored by the button" "zoomed 0" "$(sed -n 3p <<<"$out")"
expect_eq "still no restore keys" 0 \
  "$(standin_log | grep -cE "^(msg .* vk=(18|32|82) |syschar|menu enter)")"
# Minimized from maximized, it comes back maximized (as from the taskbar):
# a game played full screen stays so.
out=$(driver "maximize:$VGS_TITLE" wait:500 "minimize:$VGS_TITLE" wait:500 \
  "iconic:$VGS_TITLE" "foreground:$FORM_TITLE" "click:$FORM_TITLE" wait:1500 \
  "iconic:$VGS_TITLE" "zoomed:$VGS_TITLE")
expect_eq "minimized from maximized" "iconic 1" "$(sed -n 1p <<<"$out")"
expect_eq "back from the icon" "iconic 0" "$(sed -n 3p <<<"$out")"
expect_eq "still maximized" "zoomed 1" "$(sed -n 4p <<<"$out")"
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

# What the started stand-in logs ("cwd <its folder>" first).
started_log="$E2E_DIR/started.log"
started_log_w=$(winepath -w "$started_log" 2>/dev/null | tr -d '\r')
started_cwd() { tr -d '\0\r' <"$started_log" 2>/dev/null | sed -n 's/^cwd //p'; }

# 2. Not running: the first *vgs.exe in the tool's folder is started, in
# that folder, though Brondel runs from another.
install_brondel "$E2E_DIR/folder"
cp "$E2E_BIN/vgs_standin.exe" "$E2E_DIR/folder/testvgs.exe"
(cd "$E2E_DIR" && exec env STANDIN_LOG="$started_log_w" wine folder/Brondel.exe \
  >"$E2E_DIR/brondel.out" 2>&1) &
E2E_PIDS+=($!)
driver "waitwin:$FORM_TITLE:15000" >/dev/null
expect_eq "started from the folder" "waitwin 1" \
  "$(driver "click:$FORM_TITLE" "waitwin:$VGS_TITLE:10000")"
expect_eq "started in its own folder" \
  "$(winepath -w "$E2E_DIR/folder" 2>/dev/null | tr -d '\r')" "$(started_cwd)"
driver "close:$VGS_TITLE" "gonewin:$VGS_TITLE:5000" >/dev/null
stop_brondel

# 3. Not in the folder: the registry's Location (32-bit view) is started.
mkdir -p "$E2E_DIR/emulator"
cp "$E2E_BIN/vgs_standin.exe" "$E2E_DIR/emulator/"
location=$(winepath -w "$E2E_DIR/emulator/vgs_standin.exe" 2>/dev/null | tr -d '\r')
wine reg add "$REG_KEY" /v Location /d "$location" /reg:32 /f >/dev/null 2>&1
rm -f "$started_log"
start_brondel "$E2E_DIR/tool" STANDIN_LOG="$started_log_w"
driver "waitwin:$FORM_TITLE:15000" >/dev/null
expect_eq "started from the registry" "waitwin 1" \
  "$(driver "click:$FORM_TITLE" "waitwin:$VGS_TITLE:10000")"
expect_eq "started in the folder the registry names" \
  "$(winepath -w "$E2E_DIR/emulator" 2>/dev/null | tr -d '\r')" "$(started_cwd)"
wine reg delete "$REG_KEY" /v Location /reg:32 /f >/dev/null 2>&1
e2e_result
