#!/bin/sh
# Usage: fetch_debian_source.sh <work dir> <source package>...
# Unpacks Debian's own source packages (patches applied) into <work dir>/src, for the
# libraries the page compiles to wasm. apt runs with a private configuration: a sources
# list holding the deb-src lines of the archives this system installs from, with its own
# package lists and cache under <work dir>; the system's apt configuration is not touched.
# Each package is taken at the version installed here when the archive still has it, so
# the page plays the song with the same code as the native reader.
set -eu
work=$1
shift
mkdir -p "$work/etc/sources.list.d" "$work/etc/preferences.d" "$work/lists/partial" \
  "$work/cache/archives/partial" "$work/src"
work=$(cd "$work" && pwd)

# deb-src twins of the system's one-line and deb822 sources.
: > "$work/etc/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$work/etc/sources.list"
done
: > "$work/etc/sources.list.d/system.sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
         sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
    "$f" >> "$work/etc/sources.list.d/system.sources"
done

apt_private() {
  apt-get -q -o Dir::Etc::sourcelist="$work/etc/sources.list" \
    -o Dir::Etc::sourceparts="$work/etc/sources.list.d" \
    -o Dir::Etc::preferencesparts="$work/etc/preferences.d" \
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" \
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$@"
}
# The archive may be briefly out of reach: a few tries before giving up.
tries=0
until apt_private update >/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -lt 3 ] || exit 1
  sleep 5
done
cd "$work/src"
for package in "$@"; do
  dev=lib${package#lib}-dev
  installed=$(dpkg-query -W -f='${Version}' "$dev" 2>/dev/null || true)
  if [ -n "$installed" ] && apt_private source "$package=$installed" >/dev/null 2>&1; then
    continue
  fi
  apt_private source "$package" >/dev/null
done
