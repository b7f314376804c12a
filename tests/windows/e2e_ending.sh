#!/usr/bin/env bash
# Brondel ended from outside in the middle of a playback of A held 10 s:
# WM_CLOSE posted (a task bar's Close, taskkill without /F), WM_CLOSE sent,
# and the session's end (WM_QUERYENDSESSION, then WM_ENDSESSION). Each ends
# the playback at once, as right Shift does: A is let go, Scroll Lock stays
# off, and the program ends, long before the macro would have.
. "$(dirname "$0")/e2e_lib.sh" "$1"

install_brondel "$E2E_DIR/tool"
start_standin || exit 1

brondel_ended() {  # <pid> <seconds>: did the program end in time
  local waited=0
  while kill -0 "$1" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -gt $(($2 * 10)) ] && return 1
  done
  return 0
}

for ending in "close:$FORM_TITLE" "sendclose:$FORM_TITLE:3000" \
    "endsession:$FORM_TITLE:3000"; do
  name="${ending%%:*}"
  mkdir -p "$E2E_CONFIG"
  printf 'brondel-macros 1\nF5: +A |10300| -A\n' >"$E2E_CONFIG/macros.txt"
  before=$(standin_log | grep -ac '^msg up vk=65 ')
  start_brondel "$E2E_DIR/tool"
  pid=${E2E_PIDS[-1]}
  wait_for_form
  sleep 1
  out=$(driver "foreground:$VGS_TITLE" down:63 wait:50 up:63 wait:800 keystate:65 \
    "$ending" "gonewin:$FORM_TITLE:5000" keystate:65 scroll)
  echo "$name: $(tr '\n' ' ' <<<"$out")"
  expect_eq "$name: A down during the playback" "keystate 65 1" "$(sed -n 2p <<<"$out")"
  case "$name" in
    sendclose|endsession)
      expect_eq "$name: answered" "$name 1" "$(grep -a "^$name " <<<"$out")" ;;
  esac
  expect_eq "$name: the window went within 5 s" "gonewin 1" "$(grep -a '^gonewin' <<<"$out")"
  expect_eq "$name: A let go" "keystate 65 0" "$(grep -a '^keystate' <<<"$out" | tail -1)"
  expect_eq "$name: Scroll Lock off" "scroll 0" "$(grep -a '^scroll' <<<"$out")"
  brondel_ended "$pid" 5 || fail "$name: the program still runs"
  after=$(standin_log | grep -ac '^msg up vk=65 ')
  expect_eq "$name: the playback's 20 releases of A" 20 $((after - before))
  driver up:30 >/dev/null  # leave nothing down for the next row, come what may
done
e2e_result
