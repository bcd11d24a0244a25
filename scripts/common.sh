# Shared by run.sh and test.sh: the packages the project needs, and how to
# install the missing ones. Sourced, not run.

# To build and run the program.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-qpa-plugins
    libxcb1-dev  # the help window asks the X11 window manager for its frame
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
)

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
    local sudo=()
    if ((EUID != 0)); then
        command -v sudo >/dev/null || die "not root and no sudo: install these as root: ${missing[*]}"
        sudo=(sudo)
    fi
    step "Installing missing packages: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq || die "apt-get update failed; check the network and the apt sources"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        || die "apt-get install failed for: ${missing[*]}"
}
