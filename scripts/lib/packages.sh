# Sourced by the scripts: installs the Debian packages that are missing.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and testing the core needs.
CORE_PACKAGES=(cmake g++ make ninja-build googletest libgtest-dev)

# What running the Windows build under Wine needs. Packages are installed
# without their recommendations, so this names what Wine's X11 driver loads
# by itself (the X extension libraries) and its fonts.
WINE_PACKAGES=(wine wine64 xvfb x11-utils fonts-wine fonts-liberation
               libxi6 libxrandr2 libxrender1 libxcursor1 libxfixes3 libxinerama1
               libxcomposite1 libxxf86vm1 libgnutls30 libdbus-1-3)
