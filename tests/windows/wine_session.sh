# Sourced by scripts/test-windows, scripts/bench and an end-to-end test run
# by hand: a private X display and a fresh Wine prefix for one run (a copy
# of a template kept per Wine version), torn down by wine_session_end.
#
# NOTE: without a window manager, hiding or closing a window under Wine
# stalls about 2 s; Wine's own virtual desktop avoids that, so the prefix
# gets one. WINEDLLOVERRIDES keeps a crashing program from hanging in the
# crash dialog.

. "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/lib/xvfb.sh"

wine_session_start() {
  xvfb_start || return 1
  WINE_SESSION_DIR="$(mktemp -d /tmp/brondel-wine.XXXXXX)"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
  local started=$SECONDS template
  template=$(wine_template_prefix) || { echo "wine: no prefix could be made" >&2; return 1; }
  export WINEPREFIX="$WINE_SESSION_DIR/prefix"
  wine_copy_prefix "$template" "$WINEPREFIX" || return 1
  # Keep one server for all the test programs of the run.
  wineserver -p >/dev/null 2>&1
  wine cmd /c exit >/dev/null 2>&1
  echo "wine prefix ready in $((SECONDS - started)) s on display $DISPLAY"
}

# Copies a prefix: its programs, libraries and code pages, nearly all of its
# 700 MB and only ever read, as hard links to the template's (where the
# file system allows), every other file (the registry, the .ini files) as a
# file of its own that Wine may change.
wine_copy_prefix() {
  local from="$1" to="$2"
  if ! cp -al "$from" "$to" 2>/dev/null; then
    rm -rf "$to"
    cp -a "$from" "$to"
    return
  fi
  (cd "$from" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' \
      -o -iname '*.sys' -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' \
      -o -iname '*.ax' -o -iname '*.tlb' -o -iname '*.nls' \) -print0 |
    xargs -0 cp -a --remove-destination --parents -t "$to")
}

# Prints the folder of a fresh prefix set up for the tests, made once per
# Wine version (and per version of the set-up below) and kept in the user's
# cache; every session starts from a copy of it. Making one takes Wine's
# first boot, some tens of seconds; copying it, a second or two.
WINE_TEMPLATE_RECIPE=1
wine_template_prefix() {
  local version cache template making
  version=$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' '_') || return 1
  cache="${BRONDEL_WINE_TEMPLATES:-${XDG_CACHE_HOME:-$HOME/.cache}/brondel}"
  template="$cache/wine-prefix-$version-$WINEARCH-r$WINE_TEMPLATE_RECIPE"
  if [ -f "$template/.brondel-template" ]; then
    echo "$template"
    return 0
  fi
  mkdir -p "$cache" || return 1
  making=$(mktemp -d "$cache/making.XXXXXX") || return 1
  (
    export WINEPREFIX="$making/prefix"
    wineboot -i
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
    # NOTE: the desktop process started with the prefix read the settings
    # before they were written; ended here, the next program starts the
    # virtual desktop.
    wine_server_end
  ) >"$making/wineboot.log" 2>&1
  if [ ! -f "$making/prefix/system.reg" ]; then
    echo "wine: wineboot made no prefix; its output:" >&2
    tail -20 "$making/wineboot.log" >&2
    rm -rf "$making"
    return 1
  fi
  touch "$making/prefix/.brondel-template"
  # Another run may have made the same template meanwhile: keep the first.
  mv -T "$making/prefix" "$template" 2>/dev/null || true
  rm -rf "$making"
  [ -f "$template/.brondel-template" ] || return 1
  echo "made the Wine prefix template $template" >&2
  echo "$template"
}

# Ends the prefix's Wine server and every program of it, and waits until
# they are gone. NOTE: a program of the prefix still starting when the
# server is killed may start a new one (with its device services) that
# never ends by itself: kill again until the wait sees none.
wine_server_end() {
  local attempt
  for attempt in 1 2 3 4 5; do
    wineserver -k 2>/dev/null
    timeout 10 wineserver -w 2>/dev/null && return 0
  done
  echo "wine: the prefix's server does not end" >&2
  return 1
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
