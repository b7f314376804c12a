#!/usr/bin/env bash
# --help and --version print on the standard output they were given and end
# with 0; a bad option prints one line naming it and its range on the
# standard error and ends with 2; none of them opens the window.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"
run() {  # <args...>: sets out, err and status
  (cd "$E2E_DIR/tool" && timeout 60 wine ./Brondel.exe "$@" \
    >"$E2E_DIR/out" 2>"$E2E_DIR/err")
  status=$?
  out=$(tr -d '\r' <"$E2E_DIR/out")
  # Wine's own complaints go to the same standard error: keep Brondel's.
  err=$(tr -d '\r' <"$E2E_DIR/err" | grep -a '^Brondel: ' || true)
}

run --version
expect_eq "--version status" 0 "$status"
expect_eq "--version" "Brondel 1.0" "$out"

run --help
expect_eq "--help status" 0 "$status"
expect_eq "--help first line" "Usage: brondel [OPTION]..." "$(head -1 <<<"$out")"
grep -q -- '--min-key-time MS' <<<"$out" || fail "--help does not list --min-key-time"

range="a whole number of milliseconds from 0 to 1000"
run --min-key-time 1001
expect_eq "bad value status" 2 "$status"
expect_eq "bad value message" "Brondel: --min-key-time must be $range, not \"1001\"" "$err"
expect_eq "bad value prints nothing on stdout" "" "$out"

run --no-such-option
expect_eq "unknown option status" 2 "$status"
expect_eq "unknown option message" \
  "Brondel: unknown option \"--no-such-option\" (see --help)" "$err"

# On a console (Wine gives one to a program on a terminal) the text goes
# as wide characters: UTF-8 bytes were read in the console's code page
# ("--bad-é" showed as "--bad-├⌐").
console=$(cd "$E2E_DIR/tool" && LC_ALL=C.UTF-8 timeout 60 script -qec \
  "wine ./Brondel.exe --bad-é" /dev/null 2>&1 | tr -d '\r' | grep -ao 'Brondel: .*')
expect_eq "message on a console" 'Brondel: unknown option "--bad-é" (see --help)' "$console"

windows=$(xwininfo -root -tree 2>/dev/null | grep -cF "\"$FORM_TITLE\"")
expect_eq "windows titled like the form" 0 "$windows"
e2e_result
