# Sourced by scripts/test-windows: a private X display and a fresh Wine
# prefix for one test run, torn down by wine_session_end.
#
# NOTE: without a window manager, hiding or closing a window under Wine
# stalls about 2 s; Wine's own virtual desktop avoids that, so the prefix
# gets one. WINEDLLOVERRIDES keeps a crashing program from hanging in the
# crash dialog.

wine_session_start() {
  WINE_SESSION_DIR="$(mktemp -d /tmp/brondel-wine.XXXXXX)"
  local fd_file="$WINE_SESSION_DIR/display"
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp \
    3>"$fd_file" >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
  WINE_SESSION_XVFB=$!
  local tries=0
  while [ ! -s "$fd_file" ]; do
    sleep 0.1
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then echo "Xvfb did not start" >&2; return 1; fi
  done
  export DISPLAY=":$(head -n1 "$fd_file")"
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

wine_session_end() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "${WINE_SESSION_XVFB:-}" ]; then
    kill "$WINE_SESSION_XVFB" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB" 2>/dev/null || true
  fi
  [ -n "${WINE_SESSION_DIR:-}" ] && rm -rf "$WINE_SESSION_DIR"
  return 0
}
