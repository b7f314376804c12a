#!/usr/bin/env bash
# The per-user files under Wine: --macros naming a folder is refused with
# one line and exit 2, the folder left alone; a macros.txt that is no macros
# file is kept aside beside an older macros.txt.bad, never over it; a folder
# named macros.txt is said and left as it is; a save whose replace finds
# macros.txt held a moment by another program (opened sharing reads only)
# waits for it and lands.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"

echo "--- --macros naming a folder"
mkdir -p "$E2E_DIR/tool/games"
echo "the user's own" >"$E2E_DIR/tool/games/save.dat"
(cd "$E2E_DIR/tool" && timeout 60 wine ./Brondel.exe --macros games \
  >"$E2E_DIR/out" 2>"$E2E_DIR/err")
status=$?
err=$(tr -d '\r' <"$E2E_DIR/err" | grep -a '^Brondel: ' || true)
expect_eq "--macros folder: status" 2 "$status"
expect_eq "--macros folder: one line" 1 "$(grep -c . <<<"$err")"
grep -q 'is a folder; it needs a file' <<<"$err" || fail "--macros folder: said \"$err\""
[ -d "$E2E_DIR/tool/games" ] || fail "the folder is gone"
[ -e "$E2E_DIR/tool/games.bad" ] && fail "the folder was kept aside as a bad file"
expect_eq "the user's file" "the user's own" "$(cat "$E2E_DIR/tool/games/save.dat")"

echo "--- a macros.txt that is no macros file, beside an older one kept aside"
mkdir -p "$E2E_CONFIG"
printf 'brondel-macros 1\nF1: +A |100| -A\n' >"$E2E_CONFIG/macros.txt.bad"
printf 'not a macros file\n' >"$E2E_CONFIG/macros.txt"
start_brondel "$E2E_DIR/tool"
box=$(driver "dismiss:$FORM_TITLE:20000")
echo "$box"
grep -q 'macros.txt.bad.2' <<<"$box" || fail "the box does not name macros.txt.bad.2: $box"
expect_eq "window opens after the box" "waitwin 1" "$(driver "waitwin:$FORM_TITLE:10000")"
expect_eq "the older file kept aside" "$(printf 'brondel-macros 1\nF1: +A |100| -A')" \
  "$(cat "$E2E_CONFIG/macros.txt.bad")"
expect_eq "the new one beside it" "not a macros file" "$(cat "$E2E_CONFIG/macros.txt.bad.2")"
expect_eq "closes" "gonewin 1" "$(driver "close:$FORM_TITLE" "gonewin:$FORM_TITLE:5000")"
wait_for_brondel_end() { for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null; done; }
wait_for_brondel_end

echo "--- a folder named macros.txt"
rm -rf "$E2E_CONFIG"
mkdir -p "$E2E_CONFIG/macros.txt"
start_brondel "$E2E_DIR/tool"
box=$(driver "dismiss:$FORM_TITLE:20000")
echo "$box"
grep -q 'cannot be read' <<<"$box" || fail "no box says the folder cannot be read: $box"
expect_eq "window opens after the box" "waitwin 1" "$(driver "waitwin:$FORM_TITLE:10000")"
[ -d "$E2E_CONFIG/macros.txt" ] || fail "the folder named macros.txt is gone"
[ -e "$E2E_CONFIG/macros.txt.bad" ] && fail "the folder was kept aside as a bad file"
expect_eq "closes" "gonewin 1" "$(driver "close:$FORM_TITLE" "gonewin:$FORM_TITLE:5000")"
wait_for_brondel_end

echo "--- macros.txt held a moment by another program as a save replaces it"
rm -rf "$E2E_CONFIG"
mkdir -p "$E2E_CONFIG"
printf 'brondel-macros 1\nF2: +S |10| -S\n' >"$E2E_CONFIG/macros.txt"
start_standin || exit 1
start_brondel "$E2E_DIR/tool"
wait_for_form
held='C:\users\'"$(id -un)"'\AppData\Roaming\Brondel\macros.txt'
# Held from before the recording until 300 ms after the save's temporary
# file is there: the save's replace finds it held, as it would a backup's
# or a scanner's a moment.
out=$(driver "holdfile:$held" "foreground:$VGS_TITLE" \
  down:42 down:63 wait:100 up:63 up:42 waitscroll:1:2000 \
  down:30 wait:200 up:30 wait:100 down:63 wait:50 up:63 waitscroll:0:2000 \
  "releaseafter:$held.tmp:300")
echo "$out"
expect_eq "the file is held" "holdfile 1" "$(sed -n 1p <<<"$out")"
expect_eq "the save began" "releaseafter 1" "$(sed -n 5p <<<"$out")"
saved=""
for _ in $(seq 50); do
  saved=$(tr -d '\r' <"$E2E_CONFIG/macros.txt")
  grep -q '^F5: +A' <<<"$saved" && break
  sleep 0.1
done
grep -q '^F5: +A' <<<"$saved" || fail "the recording was not saved once the file was let go: $saved"
grep -q '^F2: +S |10| -S$' <<<"$saved" || fail "F2 was lost: $saved"
[ -e "$E2E_CONFIG/macros.txt.tmp" ] && fail "the temporary file was left"
grep -a 'Cannot save' "$E2E_DIR/brondel.out" && fail "a save that landed was said to fail"
expect_eq "closes" "gonewin 1" "$(driver "close:$FORM_TITLE" "gonewin:$FORM_TITLE:5000")"
e2e_result
