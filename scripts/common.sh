# shellcheck shell=bash
# Shared by run.sh and test.sh: how to install the packages that the project
# needs. Sourced, not run. The package build's are the Build-Depends of
# debian/control (those only its tests need carry the <!nocheck> profile);
# the program's own are the Depends and Recommends there; the rest of the
# suite's are the Depends of debian/tests/control.

ccv_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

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
    if command -v dpkg-checkbuilddeps >/dev/null; then
        if unmet=$(cd "$ccv_root" && LC_ALL=C dpkg-checkbuilddeps ${profile:+-P "$profile"} 2>&1); then
            step "All build dependencies${profile:+ (profile $profile)} of debian/control are installed"
            return
        fi
        unmet=${unmet#*Unmet build dependencies: }
    else
        unmet="the build dependencies of debian/control (dpkg-dev is not installed yet)"
    fi
    step "Installing missing packages: $unmet"
    (cd "$ccv_root" && apt_get build-dep ${profile:+-P "$profile"} ./)
}

# apt-get install or build-dep, quietly and without the recommended
# packages; apt-get update first, once per run, as something is missing.
# The system's font cache is rebuilt after: a font package that is set up
# after fontconfig's own trigger ran would leave it stale, and every Qt
# program would then write a cache of its own into the user's HOME.
apt_get() {
    local command=$1
    shift
    if ((EUID != 0)) && ! command -v sudo >/dev/null; then
        die "not root and no sudo: have root run \`apt-get update && apt-get $command --no-install-recommends" \
            "$*\` in $PWD, then run $0 again as yourself"
    fi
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
        command -v sudo >/dev/null || die "not root and no sudo: have root run \`$*\`"
        sudo "$@"
    fi
}

# The package names of each FIELD of the Debian control file FILE (under
# the top of the tree), one a line: without versions, architectures,
# profiles, substitution variables and autopkgtest's @ entries; of
# alternatives, the first.
control_packages() {
    local file=$ccv_root/$1 field=$2
    [[ -f $file ]] || die "$file not found"
    awk -v field="$field" '
        /^#/ { next }
        /^$/ { inside = 0; next }
        /^[^ \t]/ { inside = tolower($0) ~ ("^" tolower(field) ":"); sub(/^[^:]*:/, "") }
        inside { print }' "$file" \
        | tr ',' '\n' \
        | sed -E 's/\|.*//; s/\([^)]*\)|<[^>]*>|\[[^]]*\]//g; s/^[[:space:]]+|[[:space:]]+$//g' \
        | grep -Ev '^$|^@|^[$][{]' | sort -u
}

# Installs what the program itself needs to run: its package's Depends
# and Recommends.
ensure_program_deps() {
    local packages
    mapfile -t packages < <(control_packages debian/control Depends; control_packages debian/control Recommends)
    ensure_packages "${packages[@]}"
}

# Installs what the whole suite needs beyond the package build: the Depends
# of the installed-package tests.
ensure_suite_deps() {
    local packages
    mapfile -t packages < <(control_packages debian/tests/control Depends)
    ensure_packages "${packages[@]}"
}

# Stops, saying what to do, when the build tree DIR belongs to another user
# (one made by an earlier run as root, say), which this run could not write;
# and says so when root builds in another user's clone, where the tree it
# makes will be root's.
check_build_tree() {
    local tree=$1 owner clone_owner
    if [[ -e $tree ]]; then
        owner=$(stat -c %U "$tree")
        [[ $(stat -c %u "$tree") == "$EUID" ]] \
            || die "$tree/ belongs to $owner: remove it (sudo rm -rf $tree) or run $0 as $owner"
    elif ((EUID == 0)) && [[ $(stat -c %u "$ccv_root") != 0 ]]; then
        clone_owner=$(stat -c %U "$ccv_root")
        step "Note: as root in $clone_owner's clone, $tree/ will belong to root; run $0 as $clone_owner" \
            "(sudo is used for the installs), or give it back: sudo chown -R $clone_owner: $tree"
    fi
}
