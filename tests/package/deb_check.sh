#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, unpacks it into a fresh directory and
# runs the programs and man pages from there.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/package >/dev/null 2>&1
deb=$(ls build/release/vorlinde_*.deb)
# Warnings are shown; an error fails. (As root, lintian says so first: not a finding.)
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' # found by dpkg-shlibdeps, not written by hand
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
"$tmp/usr/bin/vorlinde" --version | grep -q '^vorlinde (Vorlinde-PC) '
"$tmp/usr/bin/vorlinde-install" --version | grep -q '^vorlinde-install (Vorlinde-PC) '
"$tmp/usr/bin/ilbm2png" --help >/dev/null
for page in "$tmp"/usr/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
done
echo "package $(basename "$deb"): lintian clean of errors, programs and man pages work"
