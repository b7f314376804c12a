#!/usr/bin/env bash
# A second copy ends at once, without a window, while the first runs on.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"
start_brondel "$E2E_DIR/tool"
wait_for_form

started=$SECONDS
(cd "$E2E_DIR/tool" && timeout 30 wine ./Brondel.exe >/dev/null 2>&1)
status=$?
expect_eq "second copy's exit status" 0 "$status"
echo "second copy ended after $((SECONDS - started)) s"
windows=$(xwininfo -root -tree 2>/dev/null | grep -cF "\"$FORM_TITLE\"")
expect_eq "windows titled like the form" 1 "$windows"
expect_eq "first copy still there" "waitwin 1" "$(driver "waitwin:$FORM_TITLE:1000")"
e2e_result
