#!/usr/bin/env bash
# Compiles the named locales (UTF-8) from Debian's locale sources into DIR,
# where the tests reach them through LOCPATH: the system's own locales stay
# as they are, and no root is needed. Locales already there are kept.
# Usage: make_locales.sh DIR LANGUAGE_TERRITORY...   e.g. fr_FR de_CH
set -euo pipefail

dir=${1:?usage: make_locales.sh DIR LANGUAGE_TERRITORY...}
shift
command -v localedef >/dev/null || { echo "localedef not found: install the package libc-bin" >&2; exit 1; }
[[ -d /usr/share/i18n/locales ]] || { echo "no locale sources: install the package locales" >&2; exit 1; }
mkdir -p "$dir"

# In parallel, each into a scratch directory renamed when complete, so that
# an interrupted run never leaves half a locale behind.
pids=()
for name in "$@"; do
    [[ -f $dir/$name.UTF-8/LC_NUMERIC ]] && continue
    rm -rf "$dir/.$name.partial" "$dir/$name.UTF-8"
    { localedef -i "$name" -f UTF-8 "$dir/.$name.partial" && mv "$dir/.$name.partial" "$dir/$name.UTF-8"; } &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
((status == 0)) || echo "localedef failed for some of: $*" >&2
exit "$status"
