# Sourced by the scripts: a private X server for one run.
#   xvfb_start [Xvfb options...]  starts Xvfb on a free display, waits until
#                                 it takes connections and exports DISPLAY;
#                                 XVFB_PID is the server's process.
#   xvfb_stop                     ends it.
# xvfb_start fails loudly: where Xvfb is missing or does not come up it says
# why on stderr, returns non-zero and leaves DISPLAY unset, so that nothing
# carries on against no display, or against the user's own.

xvfb_start() {
  unset DISPLAY
  # What runs on the private server is in no Wayland session, whatever the
  # desktop this was started from is (Brondel would say it reaches X11
  # windows only, in a box at its first start).
  unset WAYLAND_DISPLAY XDG_SESSION_TYPE
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "xvfb: there is no Xvfb on PATH, so there is no private X server (the xvfb package installs it)" >&2
    return 1
  fi
  XVFB_DIR=$(mktemp -d /tmp/brondel-xvfb.XXXXXX) || return 1
  # Made here, not by the server's redirection, which may come after the
  # first look at it.
  : >"$XVFB_DIR/display"
  # NOTE: with -displayfd the server picks a free display itself and writes
  # its number to the descriptor once it takes connections.
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 "$@" \
    3>"$XVFB_DIR/display" >"$XVFB_DIR/log" 2>&1 &
  XVFB_PID=$!
  local tries=0 number=""
  while :; do
    number=$(head -n1 "$XVFB_DIR/display")
    [[ $number =~ ^[0-9]+$ ]] && break
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "xvfb: Xvfb $* ended before it took connections; its output:" >&2
      break
    fi
    if [ $tries -ge 100 ]; then
      echo "xvfb: Xvfb $* took no connections within 10 s; its output:" >&2
      break
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  if ! [[ $number =~ ^[0-9]+$ ]]; then
    # The server's fatal errors where it names them, else its last words.
    { grep -E '^\(EE\) +[^ ]' "$XVFB_DIR/log" || tail -n 20 "$XVFB_DIR/log"; } | sed 's/^/  /' >&2
    xvfb_stop
    return 1
  fi
  export DISPLAY=":$number"
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  if [ -n "${XVFB_DIR:-}" ]; then rm -rf "$XVFB_DIR"; fi
  XVFB_PID=""
  XVFB_DIR=""
  return 0
}
