# A private X display for the tests that drive the real program: Xvfb on a
# display number that it picks itself, managed by openbox. Sourced (by
# test.sh, after scripts/common.sh); xsession_start exports DISPLAY, and both
# servers stop when the sourcing shell exits.

xsession_geometry=1280x1024x24
xsession_timeout=20  # seconds for each server to come up

xsession_stop() {
    local pid
    for pid in ${xsession_openbox_pid:-} ${xsession_xvfb_pid:-}; do
        kill "$pid" 2>/dev/null && { wait "$pid" 2>/dev/null || true; }
    done
    xsession_openbox_pid= xsession_xvfb_pid=
    [[ -n ${xsession_dir:-} ]] && rm -rf "$xsession_dir"
    xsession_dir=
}

# Prints a server's log and fails the script.
xsession_fail() {
    local log=$1 message=$2
    [[ -s $log ]] && sed 's/^/    /' "$log" >&2
    die "$message"
}

xsession_has_display_number() { [[ $(wc -l <"$xsession_dir/display") -ge 1 ]]; }
xsession_has_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# xsession_await NAME PID LOG WHAT TEST...: polls TEST until it succeeds, and
# fails the script, with the server's log, if the server exits first or
# the timeout runs out.
xsession_await() {
    local name=$1 pid=$2 log=$3 what=$4
    shift 4
    local deadline=$((SECONDS + xsession_timeout))
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || xsession_fail "$log" "$name exited before it could $what; its log is above"
        ((SECONDS < deadline)) || xsession_fail "$log" "$name did not $what within ${xsession_timeout} s"
        sleep 0.1
    done
}

xsession_start() {
    command -v Xvfb >/dev/null || die "Xvfb not found: install the package xvfb"
    command -v openbox >/dev/null || die "openbox not found: install the package openbox"
    command -v xprop >/dev/null || die "xprop not found: install the package x11-utils"

    xsession_dir=$(mktemp -d)
    trap xsession_stop EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    # Xvfb writes the display number to the descriptor once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "$xsession_geometry" -dpi 96 -nolisten tcp \
        3>"$xsession_dir/display" >"$xsession_dir/xvfb.log" 2>&1 &
    xsession_xvfb_pid=$!
    # The number is complete once its line is.
    xsession_await "Xvfb" "$xsession_xvfb_pid" "$xsession_dir/xvfb.log" "take a display" \
        xsession_has_display_number
    local number
    number=$(head -n 1 "$xsession_dir/display")
    [[ $number =~ ^[0-9]+$ ]] || die "Xvfb wrote no display number but: $number"
    export DISPLAY=":$number"
    # A desktop session gives its programs a private runtime directory; Qt
    # warns on every start without one.
    if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
        mkdir -m 700 "$xsession_dir/runtime"
        export XDG_RUNTIME_DIR="$xsession_dir/runtime"
    fi

    openbox --sm-disable >"$xsession_dir/openbox.log" 2>&1 &
    xsession_openbox_pid=$!
    # openbox has taken over once it names its check window on the root.
    xsession_await "openbox" "$xsession_openbox_pid" "$xsession_dir/openbox.log" "manage $DISPLAY" \
        xsession_has_window_manager
    step "X display $DISPLAY ($xsession_geometry) is up, managed by openbox"
}
