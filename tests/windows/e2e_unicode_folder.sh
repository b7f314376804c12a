#!/usr/bin/env bash
# Folder names outside the ANSI code page: Brondel.exe and vgs.exe in a
# folder named with accents and Japanese letters. The emulator is found
# there and started in that folder by the button, and a box that names a
# file there shows the name as it is.
. "$(dirname "$0")/e2e_lib.sh" "$1"
# NOTE: Wine turns Unix names and arguments into Windows text by the locale.
export LC_ALL=C.UTF-8

folder="$E2E_DIR/Jérôme 山田"
install_brondel "$folder"
cp "$E2E_BIN/vgs_standin.exe" "$folder/vgs.exe"
folder_w=$(winepath -w "$folder" 2>/dev/null | tr -d '\r')
# A macros file with a line that does not read: the box names the file.
printf 'brondel-macros 1\r\nF5: +NoSuchKey\r\n' >"$folder/macros.txt"
E2E_BRONDEL_ARGS=(--macros "$folder_w\\macros.txt")
started_log_w=$(winepath -w "$E2E_DIR/started.log" 2>/dev/null | tr -d '\r')
start_brondel "$folder" STANDIN_LOG="$started_log_w"

box=$(driver "dismiss:$FORM_TITLE:15000")
echo "$box"
case "$box" in
  *"Jérôme 山田\\macros.txt"*) echo "ok: the box names the file readably" ;;
  *) fail "the box does not name the file readably: $box" ;;
esac
wait_for_form
expect_eq "started from the folder" "waitwin 1" \
  "$(driver "click:$FORM_TITLE" "waitwin:$VGS_TITLE:10000")"
expect_eq "started in its folder" "$folder_w" \
  "$(tr -d '\0\r' <"$E2E_DIR/started.log" 2>/dev/null | sed -n 's/^cwd //p')"

# The file edited behind Brondel's back, then a recording saved on F6: the
# status line says the edits were kept, naming the file as it is.
printf 'brondel-macros 1\r\nF5: +NoSuchKey\r\n; edited\r\n' >"$folder/macros.txt"
driver "foreground:$FORM_TITLE" down:42 down:64 wait:100 up:64 up:42 wait:300 \
  down:30 wait:50 up:30 wait:300 down:64 wait:50 up:64 wait:300 >/dev/null
for attempt in $(seq 50); do
  texts=$(driver "texts:$FORM_TITLE")
  grep -q "changed outside" <<<"$texts" && break
  sleep 0.1
done
case "$texts" in
  *"Jérôme 山田\macros.txt was changed outside"*) echo "ok: the status line names the file readably: $(grep -a changed <<<"$texts")" ;;
  *) fail "the status line does not name the file readably: $(grep -a changed <<<"$texts")" ;;
esac
e2e_result
