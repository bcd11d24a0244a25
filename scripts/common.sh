# shellcheck shell=bash disable=SC2034  # the lists are read by the scripts that source this
# Shared by run.sh and test.sh: how to install the packages that the project
# needs, and the locales of the tests. Sourced, not run. The packages are the
# Build-Depends of debian/control; those only the suite needs carry the
# <!nocheck> profile.

# Compiled into the system's locales for the tests: tests/locales.txt.
mapfile -t TEST_LOCALES < <(grep -Ev '^(#|$)' "$(dirname "${BASH_SOURCE[0]}")/../tests/locales.txt")

step() { printf '==> %s\n' "$*"; }

die() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

# Installs those of the named Debian packages that are not installed yet.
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
    apt_get install "${missing[@]}"
}

# Installs the build dependencies of debian/control that are not met yet:
# `all` of them, or those of the build profile named (nocheck: not those
# that only the suite needs).
ensure_build_deps() {
    local profile=${1:?ensure_build_deps: say all or name a build profile} unmet
    [[ $profile != all ]] || profile=
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    if command -v dpkg-checkbuilddeps >/dev/null; then
        if unmet=$(cd "$root" && LC_ALL=C dpkg-checkbuilddeps ${profile:+-P "$profile"} 2>&1); then
            step "All build dependencies${profile:+ (profile $profile)} of debian/control are installed"
            return
        fi
        unmet=${unmet#*Unmet build dependencies: }
    else
        unmet="the build dependencies of debian/control (dpkg-dev is not installed yet)"
    fi
    step "Installing missing packages: $unmet"
    (cd "$root" && apt_get build-dep ${profile:+-P "$profile"} ./)
}

# apt-get install or build-dep, quietly and without the recommended
# packages; apt-get update first, once per run, as something is missing.
# The system's font cache is rebuilt after: a font package that is set up
# after fontconfig's own trigger ran would leave it stale, and every Qt
# program would then write a cache of its own into the user's HOME.
apt_get() {
    local command=$1
    shift
    # Another install (an unattended upgrade, a second build) may hold the
    # dpkg lock for a while: wait for it rather than fail.
    if [[ -z ${CCV_APT_UPDATED:-} ]]; then
        as_root apt-get -o DPkg::Lock::Timeout=600 update -qq \
            || die "apt-get update failed; check the network and the apt sources"
        CCV_APT_UPDATED=1
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
        "$command" -y -qq --no-install-recommends "$@" \
        || die "apt-get $command failed for: $*"
    if command -v fc-cache >/dev/null; then
        as_root fc-cache -s || die "fc-cache -s failed: the system's font cache is stale"
    fi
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
