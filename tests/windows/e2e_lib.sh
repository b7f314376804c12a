# Shared by the end-to-end tests: starts and stops the real Brondel.exe and
# the stand-in emulator under Wine, and drives them with key_driver.exe.
# Usage from a test: . e2e_lib.sh <folder of the built exes>
set -uo pipefail

E2E_BIN="$(cd "$1" && pwd)"
E2E_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
FORM_TITLE="Brondel Player [Experimental]"
VGS_TITLE="Connectix Virtual Game Station"

# A test run by hand, outside scripts/test-windows, brings its own session.
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  . "$E2E_HERE/wine_session.sh"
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
  E2E_PIDS+=($!)
}

# start_standin [<exe path> [args...]]: the log is $E2E_DIR/standin.log.
start_standin() {
  local exe="${1:-$E2E_BIN/vgs_standin.exe}"
  [ $# -gt 0 ] && shift
  wine "$exe" "$@" >"$E2E_DIR/standin.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for_line "$E2E_DIR/standin.log" "^ready" 15
}

# Ends the test unless Brondel's window is up within 15 s.
wait_for_form() {
  driver "waitwin:$FORM_TITLE:15000" | grep -q "waitwin 1" || { fail "no window"; exit 1; }
}

# The usual start: the stand-in emulator, then Brondel from a folder of its
# own, its window up and a moment to settle.
start_standin_and_brondel() {
  install_brondel "$E2E_DIR/tool"
  start_standin || exit 1
  start_brondel "$E2E_DIR/tool"
  wait_for_form
  sleep 1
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

driver() { wine "$E2E_BIN/key_driver.exe" "$@" | tr -d '\r'; }

# The stand-in's log without the NULs a truncation can leave.
standin_log() { tr -d '\0\r' <"$E2E_DIR/standin.log"; }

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
  if [ "$E2E_FAILED" -ne 0 ]; then
    echo "--- stand-in log"; standin_log 2>/dev/null | tail -60
  fi
  rm -rf "$E2E_DIR"
  [ -n "${E2E_OWN_SESSION:-}" ] && wine_session_end
  return 0
}
trap e2e_cleanup EXIT

e2e_result() {
  [ "$E2E_FAILED" -eq 0 ] && echo "PASS" || echo "FAILED"
  return "$E2E_FAILED"
}
