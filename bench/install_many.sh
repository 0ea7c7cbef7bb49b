#!/bin/sh
# Installs N small files (default 8000) into one directory through the installer's FILE
# command and copies the same files with cp, and prints the seconds each took (best of
# three) and their ratio.
#
#   bench/install_many.sh [path/to/vorlinde-install] [N]
set -eu
bin=${1:-build/dev/host/vorlinde-install}
count=${2:-8000}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/c"
printf 'DIRECTORY OUT C:\\OUT\r\n' > "$work/a/install.001"
i=0
while [ "$i" -lt "$count" ]; do
    name=$(printf 'F%07d.DAT' "$i")
    printf 'file %d\n' "$i" > "$work/a/$name"
    printf 'FILE OUT %s\r\n' "$name" >> "$work/a/install.001"
    i=$((i + 1))
done

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -n | head -n 1; }

installer_runs=""
cp_runs=""
for run in 1 2 3; do
    rm -rf "$work/c/OUT" "$work/cp"
    t0=$(now)
    (cd "$work/a" && "$bin" --display=none --drive "C=$work/c" > /dev/null)
    t1=$(now)
    mkdir "$work/cp"
    cp "$work/a/"F*.DAT "$work/cp/"
    t2=$(now)
    made=$(find "$work/c/OUT" -type f | wc -l)
    [ "$made" -eq "$count" ] || { echo "installed $made of $count files" >&2; exit 1; }
    installer_runs="$installer_runs $(echo "$t1 - $t0" | bc)"
    cp_runs="$cp_runs $(echo "$t2 - $t1" | bc)"
done
# shellcheck disable=SC2086
i_best=$(best $installer_runs)
# shellcheck disable=SC2086
c_best=$(best $cp_runs)
echo "$count small files through FILE (whole installer run): best ${i_best} s of:${installer_runs}"
echo "$count small files with cp:                            best ${c_best} s of:${cp_runs}"
echo "ratio installer/cp: $(echo "scale=2; $i_best / $c_best" | bc)"
