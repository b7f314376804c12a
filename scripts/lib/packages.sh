# Sourced by the scripts: installs the Debian packages that are missing, and
# names every package a script needs, in groups by purpose. A script installs
# the groups it uses and nothing of its own.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  apt_get_in_turn update -qq &&
    apt_get_in_turn install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get with the given arguments, as root, in its turn: while another
# install (an unattended upgrade, a second script) holds the package lock it
# says so and waits up to 10 minutes for it, with apt's own lock timeout
# (which covers dpkg's lock) and, for the package lists' lock, which that
# timeout does not cover, by trying again.
apt_get_in_turn() {
  local sudo="" err status timeout=0 deadline=$((SECONDS + 600)) said=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  err=$(mktemp /tmp/brondel-apt.XXXXXX) || return 1
  while :; do
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$timeout" \
      "$@" 2>"$err"
    status=$?
    [ "$status" -eq 0 ] && break
    grep -q 'Could not get lock\|Unable to lock' "$err" || break
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "packages: the package lock is still held after 10 minutes; giving up" >&2
      break
    fi
    if [ -z "$said" ]; then
      echo "packages: another install holds the package lock" \
        "($(grep -o -m1 'held by process.*' "$err" || echo "held by another process"));" \
        "waiting for it (at most 10 minutes)..." >&2
      said=1
    fi
    timeout=$((deadline - SECONDS))
    sleep 2
  done
  [ "$status" -eq 0 ] && [ -n "$said" ] && echo "packages: got the lock, carrying on" >&2
  cat "$err" >&2
  rm -f "$err"
  return "$status"
}

# What building and testing the core needs.
CORE_PACKAGES=(cmake g++ make ninja-build googletest libgtest-dev ccache)

# What building the Linux program needs: Qt 6 Widgets and the X libraries.
LINUX_BUILD_PACKAGES=(qt6-base-dev libx11-dev libxi-dev libxtst-dev libxkbcommon-dev
                      libevdev-dev pkg-config)

# What running it on a private X server needs (scripts/lib/xvfb.sh);
# Liberation Sans stands in for Arial.
XVFB_PACKAGES=(xvfb fonts-liberation)

# The Linux tests beside those: openbox for the tests that need a real
# window manager, ImageMagick's import for the screenshots.
LINUX_TEST_PACKAGES=(openbox imagemagick)

# The Wayland session test (scripts/test-wayland): sway with XWayland,
# xhost for its user to let the tests' X clients in, and the Wayland client
# library with its scanner for the tests' virtual keyboard.
WAYLAND_TEST_PACKAGES=(sway xwayland x11-xserver-utils libwayland-dev pkg-config)

# The device backend's tests in a guest kernel (scripts/test-guest): QEMU
# without KVM, Debian's kernel with its uinput and evdev modules, busybox for
# the guest's init, cpio for its initramfs.
GUEST_PACKAGES=(qemu-system-x86 linux-image-amd64 busybox-static cpio libevdev-dev pkg-config)

# The leak check: Valgrind, and xdotool to find the window.
LEAK_CHECK_PACKAGES=(valgrind xdotool)

# The benchmarks: SDL2 for the stand-in game that samples its keyboard once
# a frame, bc and procps for the CPU figures.
BENCH_PACKAGES=(libsdl2-dev bc procps)

# The Debian package: dpkg-shlibdeps and file are what CPack reads the
# dependencies with.
DEB_PACKAGING_PACKAGES=(dpkg-dev file)

# Fuzzing: clang with libFuzzer and the sanitizers' runtime.
FUZZ_PACKAGES=(cmake make clang libclang-rt-dev)

# What building the Windows program with mingw-w64 needs.
WINDOWS_BUILD_PACKAGES=(cmake ninja-build mingw-w64 g++-mingw-w64-x86-64-posix
                        binutils-mingw-w64-x86-64 googletest)

# What running the Windows build under Wine needs. Packages are installed
# without their recommendations, so this names what Wine's X11 driver loads
# by itself (the X extension libraries) and its fonts; setxkbmap and
# xdotool give the layout test its French keymap and the user's keys.
WINE_PACKAGES=("${XVFB_PACKAGES[@]}" wine wine64 x11-utils x11-xkb-utils xdotool fonts-wine
               libxi6 libxrandr2 libxrender1 libxcursor1 libxfixes3 libxinerama1
               libxcomposite1 libxxf86vm1 libgnutls30 libdbus-1-3)
