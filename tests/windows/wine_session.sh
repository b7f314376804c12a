# Sourced by scripts/test-windows, scripts/bench and an end-to-end test run
# by hand: a private X display and a fresh Wine prefix for one run, torn
# down by wine_session_end.
#
# NOTE: without a window manager, hiding or closing a window under Wine
# stalls about 2 s; Wine's own virtual desktop avoids that, so the prefix
# gets one. WINEDLLOVERRIDES keeps a crashing program from hanging in the
# crash dialog.

. "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/lib/xvfb.sh"

wine_session_start() {
  xvfb_start || return 1
  WINE_SESSION_DIR="$(mktemp -d /tmp/brondel-wine.XXXXXX)"
  export WINEPREFIX="$WINE_SESSION_DIR/prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
  local started=$SECONDS
  wineboot -i >"$WINE_SESSION_DIR/wineboot.log" 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
    >>"$WINE_SESSION_DIR/wineboot.log" 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
    /d 1024x768 /f >>"$WINE_SESSION_DIR/wineboot.log" 2>&1
  # NOTE: the desktop process started with the prefix read the settings
  # before they were written; end it so the next program starts the
  # virtual desktop.
  wineserver -k
  wineserver -w
  # Keep one server for all the test programs of the run.
  wineserver -p >/dev/null 2>&1
  wine cmd /c exit >/dev/null 2>&1
  echo "wine prefix ready in $((SECONDS - started)) s on display $DISPLAY"
}

# Ends only what wine_session_start began, never a prefix of the user's;
# callable whether the session started or not.
wine_session_end() {
  if [ -n "${WINE_SESSION_DIR:-}" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINE_SESSION_DIR"
    WINE_SESSION_DIR=""
  fi
  xvfb_stop
}
