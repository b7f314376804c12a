# Shared by the end-to-end tests: starts and stops the real Brondel.exe and
# the stand-in emulator under Wine, and drives them with one key_driver.exe
# per test.
# Usage from a test: . e2e_lib.sh <folder of the built exes>
set -uo pipefail

E2E_BIN="$(cd "$1" && pwd)"
E2E_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
FORM_TITLE="Brondel Player [Experimental]"
VGS_TITLE="Connectix Virtual Game Station"

# A test run by hand, outside scripts/test-windows, brings its own session,
# as does one run beside the others (BRONDEL_E2E_OWN_SESSION=1).
. "$E2E_HERE/wine_session.sh"
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ] ||
   [ "${BRONDEL_E2E_OWN_SESSION:-}" = 1 ]; then
  wine_session_start || exit 1
  E2E_OWN_SESSION=1
fi

E2E_DIR="$(mktemp -d /tmp/brondel-e2e.XXXXXX)"

# Brondel's own folder in the prefix (%APPDATA%\Brondel): emptied, so that
# every test starts as on a fresh install, whatever a test before it kept.
# NOTE: Wine names the user's profile folder after the Unix user.
E2E_CONFIG="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Brondel"
rm -rf "$E2E_CONFIG"
E2E_PIDS=()
E2E_FAILED=0
E2E_DRIVER_IN=""

# The folder Brondel runs from: a copy of the exe and nothing else.
install_brondel() {
  local folder="$1"
  mkdir -p "$folder"
  cp "$E2E_BIN/Brondel.exe" "$folder/"
}

# start_brondel <folder> [env assignments...]: runs it in the background,
# with the arguments in E2E_BRONDEL_ARGS.
E2E_BRONDEL_ARGS=()
start_brondel() {
  local folder="$1"; shift
  (cd "$folder" &&
    exec env "$@" wine ./Brondel.exe "${E2E_BRONDEL_ARGS[@]}" >"$E2E_DIR/brondel.out" 2>&1) &
  E2E_BRONDEL_PID=$!
  E2E_PIDS+=($!)
}

# Waits (at most 15 s) until the Brondel started last has ended, its
# instance lock with it; fails the test otherwise.
wait_brondel_gone() {
  local waited=0 state
  while state=$(ps -o stat= -p "$E2E_BRONDEL_PID" 2>/dev/null) && [[ $state != Z* ]]; do
    waited=$((waited + 1))
    if [ $waited -gt 300 ]; then
      fail "Brondel did not end"
      return 1
    fi
    sleep 0.05
  done
}

# start_standin [<exe path> [args...]]: the log is $E2E_DIR/standin.log.
start_standin() {
  local exe="${1:-$E2E_BIN/vgs_standin.exe}"
  [ $# -gt 0 ] && shift
  wine "$exe" "$@" >"$E2E_DIR/standin.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for_line "$E2E_DIR/standin.log" "^ready" 15
}

# Ends the test unless Brondel's window is up within 15 s. (It is shown once
# the program has loaded, ready for keys.)
wait_for_form() {
  driver "waitwin:$FORM_TITLE:15000" | grep -q "waitwin 1" || { fail "no window"; exit 1; }
  # NOTE: a window of that title may show before the form has its
  # controls (a start-up box goes first): wait for the start button.
  local waited=0
  until driver "texts:$FORM_TITLE" | grep -aq "^text &Start VGS"; do
    waited=$((waited + 1))
    [ $waited -gt 150 ] && { fail "the window has no start button"; exit 1; }
    sleep 0.1
  done
}

# The usual start: the stand-in emulator, then Brondel from a folder of its
# own, its window up.
start_standin_and_brondel() {
  install_brondel "$E2E_DIR/tool"
  start_standin || exit 1
  start_brondel "$E2E_DIR/tool"
  wait_for_form
}

wait_for_line() {
  local file="$1" pattern="$2" seconds="$3" waited=0
  while ! tr -d '\0' 2>/dev/null <"$file" | grep -aq "$pattern"; do
    sleep 0.1
    waited=$((waited + 1))
    if [ $waited -gt $((seconds * 10)) ]; then
      fail "no line matching '$pattern' in $(basename "$file")"
      return 1
    fi
  done
}

# One key driver for the whole test, fed its commands over a pipe: starting
# a Wine process for every step cost more than most steps took.
driver_start() {
  rm -f "$E2E_DIR/driver.in" "$E2E_DIR/driver.out"
  mkfifo "$E2E_DIR/driver.in" "$E2E_DIR/driver.out" || return 1
  wine "$E2E_BIN/key_driver.exe" - <"$E2E_DIR/driver.in" >"$E2E_DIR/driver.out" \
    2>"$E2E_DIR/driver.err" &
  E2E_DRIVER_PID=$!
  # (Each open waits for the other end: the driver's shell opens them in
  # the same order.)
  exec {E2E_DRIVER_IN}>"$E2E_DIR/driver.in" {E2E_DRIVER_OUT}<"$E2E_DIR/driver.out"
}

# driver <command>...: runs the commands in order and prints the answers,
# one a line, once all have run.
driver() {
  [ -n "${E2E_DRIVER_IN:-}" ] || { fail "the key driver is not running"; return 1; }
  printf '%s\n' "$@" "" >&"$E2E_DRIVER_IN" || return 1
  local line out=""
  # Read to the batch's end before printing: a reader that stops early
  # must not leave answers behind for the next batch.
  while IFS= read -r line <&"$E2E_DRIVER_OUT"; do
    line=${line%$'\r'}
    if [ "$line" = "." ]; then
      printf '%s' "$out"
      return 0
    fi
    out+="$line"$'\n'
  done
  fail "the key driver ended"
  return 1
}

# Ends the driver: told to, as the programs started since hold the pipe's
# other end too, so that it would never see the end of its input.
driver_stop() {
  [ -n "${E2E_DRIVER_IN:-}" ] || return 0
  printf 'quit\n' >&"$E2E_DRIVER_IN" 2>/dev/null
  exec {E2E_DRIVER_IN}>&- {E2E_DRIVER_OUT}<&-
  E2E_DRIVER_IN=""
  local waited=0 state
  while state=$(ps -o stat= -p "$E2E_DRIVER_PID" 2>/dev/null) && [[ $state != Z* ]]; do
    waited=$((waited + 1))
    [ $waited -gt 100 ] && { kill "$E2E_DRIVER_PID" 2>/dev/null; break; }
    sleep 0.05
  done
  wait "$E2E_DRIVER_PID" 2>/dev/null
}

# The stand-in's log without the NULs a truncation can leave.
standin_log() { tr -d '\0\r' <"$E2E_DIR/standin.log"; }

# wait_for_count <pattern> <count> <ms>: waits until the stand-in has logged
# <count> lines matching <pattern>, and then nothing more for 300 ms (so
# that what would follow by mistake, a second playback say, is still seen);
# returns 1 if <ms> pass first. Where a test waited a fixed time for a
# playback to end, it waits for its last event this way, with the time it
# waited as the bound.
wait_for_count() {
  local pattern="$1" count="$2" ms="$3" start now lines quiet=""
  start=$(date +%s%N)
  while :; do
    now=$(date +%s%N)
    if [ -z "$quiet" ]; then
      if [ "$(standin_log | grep -ac -- "$pattern")" -ge "$count" ]; then
        quiet=$now
        lines=$(standin_log | wc -l)
      fi
    elif [ "$(standin_log | wc -l)" != "$lines" ]; then
      quiet=$now
      lines=$(standin_log | wc -l)
    elif [ $(((now - quiet) / 1000000)) -ge 300 ]; then
      return 0
    fi
    [ $(((now - start) / 1000000)) -ge "$ms" ] && [ -z "$quiet" ] && return 1
    [ $(((now - start) / 1000000)) -ge $((ms + 2000)) ] && return 0
    sleep 0.05
  done
}

# The macros the timer tests record begin with a press of A.
a_presses() { standin_log | grep -ac '^msg down vk=65 '; }

# Taps function key <scan> (held <ms>) and checks that it played its
# macro, which begins with a press of A (20 injections) and lets A go
# later: <what> names the case; <wait>, how long the playback may take.
expect_play() {
  local what="$1" scan="$2" hold="$3" wait="$4" before ups played
  before=$(a_presses)
  ups=$(standin_log | grep -ac '^msg up vk=65 ')
  driver "down:$scan" "wait:$hold" "up:$scan" >/dev/null
  # Over once A is let go, its 20 injections.
  wait_for_count '^msg up vk=65 ' $((ups + 20)) "$wait"
  played=$(($(a_presses) - before))
  if [ "$played" -ge 20 ]; then
    echo "ok: $what: $played presses of A played"
  else
    fail "$what: expected presses of A, got $played"
  fi
}

fail() { echo "FAIL: $*" >&2; E2E_FAILED=1; }
expect_eq() {  # <what> <expected> <actual>
  if [ "$2" != "$3" ]; then fail "$1: expected '$2', got '$3'"; else echo "ok: $1 = $3"; fi
}

e2e_cleanup() {
  # Close both windows the friendly way, so Brondel unloads as on a user's
  # close; then make sure nothing of this test is left running.
  driver "close:$FORM_TITLE" "close:$VGS_TITLE" "gonewin:$FORM_TITLE:5000" \
    "gonewin:$VGS_TITLE:5000" >/dev/null 2>&1
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  # NOTE: a bare `wait` would wait for the session's Xvfb too.
  [ ${#E2E_PIDS[@]} -eq 0 ] || wait "${E2E_PIDS[@]}" 2>/dev/null
  # Leave no key down for the next test.
  driver up:42 up:54 up:30 up:63 >/dev/null 2>&1
  driver_stop
  if [ "$E2E_FAILED" -ne 0 ]; then
    echo "--- stand-in log"; standin_log 2>/dev/null | tail -60
  fi
  rm -rf "$E2E_DIR"
  [ -n "${E2E_OWN_SESSION:-}" ] && wine_session_end
  return 0
}
trap e2e_cleanup EXIT
driver_start || { echo "FAIL: the key driver did not start" >&2; exit 1; }

e2e_result() {
  [ "$E2E_FAILED" -eq 0 ] && echo "PASS" || echo "FAILED"
  return "$E2E_FAILED"
}
