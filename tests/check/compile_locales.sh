#!/usr/bin/env bash
# Compiles each named locale (UTF-8) from the system's locale sources into
# DIRECTORY, for programs run with LOCPATH=DIRECTORY: no root, and nothing
# in the system's own locales. One that is there already is kept.
# Usage: compile_locales.sh DIRECTORY LANGUAGE_TERRITORY...   e.g. fr_FR de_CH
set -euo pipefail

directory=${1:?usage: $0 DIRECTORY LANGUAGE_TERRITORY...}
shift
mkdir -p "$directory"
for name in "$@"; do
    target=$directory/$name.UTF-8
    [[ -f $target/LC_NUMERIC ]] && continue
    # Into a fresh folder first, so that one cut short is never taken as done.
    rm -rf "$target.part"
    localedef -i "$name" -f UTF-8 "$target.part" \
        || { echo "localedef failed for $name.UTF-8: is the package locales installed?" >&2; exit 1; }
    rm -rf "$target"
    mv "$target.part" "$target"
done
