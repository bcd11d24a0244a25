# shellcheck shell=bash disable=SC2034  # the lists are read by the scripts that source this
# Shared by run.sh and test.sh: the packages and locales the project needs,
# and how to install the missing ones. Sourced, not run.

# To build and run the program.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-qpa-plugins  # the X11 platform plugin
    qt6-wayland  # runs on Wayland where no X display can be reached
    libxcb1-dev libxcb-ewmh-dev  # the help window asks the X11 window manager for its frame
    fonts-liberation2 fonts-dejavu-core
)

# To run the whole suite, on top of the above.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev
    xvfb openbox x11-utils python3 python3-xlib
    clang libclang-rt-14-dev  # the libFuzzer target
    locales                   # localedef and the locale sources, for the locale tests
    desktop-file-utils appstream  # validate the desktop entry and the AppStream metadata
    binutils-mingw-w64-x86-64     # windres, for the Windows version record
    dpkg-dev file                 # cpack's dpkg-shlibdeps and its file type check
    strace dbus-daemon            # trace the real program, on a session bus and without
    dbus-x11                      # the autolaunch of a session bus, which the program must not start
    # read the real program through AT-SPI, as a screen reader does
    at-spi2-core gsettings-desktop-schemas libglib2.0-bin python3-gi gir1.2-atspi-2.0 python3-pyatspi
    # The desktops that the display tests run under besides openbox; KWin
    # draws no frames without Breeze, and mutter starts no XWayland without it.
    mutter xwayland kwin-x11 kwin-style-breeze xfwm4
    procps                        # ps, to see a desktop's helpers end
    # the main window under a GTK desktop's font and dark theme, and adwaita-qt's styles
    qt6-gtk-platformtheme adwaita-qt6
)

# Compiled into the system's locales for the tests: tests/locales.txt.
mapfile -t TEST_LOCALES < <(grep -Ev '^(#|$)' "$(dirname "${BASH_SOURCE[0]}")/../tests/locales.txt")

step() { printf '==> %s\n' "$*"; }

die() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

# Installs those of the named Debian packages that are not installed yet;
# runs apt-get update only when something is missing.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^ii' || missing+=("$pkg")
    done
    if ((${#missing[@]} == 0)); then
        step "All ${#} required packages are installed"
        return
    fi
    step "Installing missing packages: ${missing[*]}"
    # Another install (an unattended upgrade, a second build) may hold the
    # dpkg lock for a while: wait for it rather than fail.
    as_root apt-get -o DPkg::Lock::Timeout=600 update -qq \
        || die "apt-get update failed; check the network and the apt sources"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
        install -y -qq --no-install-recommends "${missing[@]}" \
        || die "apt-get install failed for: ${missing[*]}"
}

# Runs a command as root, through sudo when not root already.
as_root() {
    if ((EUID == 0)); then
        "$@"
    else
        command -v sudo >/dev/null || die "not root and no sudo: run as root: $*"
        sudo "$@"
    fi
}

# Compiles those of the named locales (UTF-8) that are not installed yet from
# the sources of the package locales into the system's locale archive.
ensure_locales() {
    local installed missing=() name
    installed=$(locale -a)
    for name in "$@"; do
        grep -qx "$name.utf8" <<<"$installed" || missing+=("$name")
    done
    ((${#missing[@]} == 0)) && return
    step "Generating locales: ${missing[*]/%/.UTF-8}"
    for name in "${missing[@]}"; do
        as_root localedef -i "$name" -f UTF-8 "$name.UTF-8" \
            || die "localedef failed for $name.UTF-8: is the package locales installed?"
    done
}
