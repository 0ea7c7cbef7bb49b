#!/bin/sh
# Copies a 200 MB file through the installer's FILE command and with cp, in the same run,
# and prints the seconds each took (best of three).
#
#   bench/installer/bench_copy.sh [path/to/vorlinde-install]
set -eu
bin=${1:-build/dev/host/vorlinde-install}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/c"
head -c 200000000 /dev/urandom > "$work/a/BIG.BIN"
printf 'DIRECTORY OUT C:\\OUT\r\nFILE OUT BIG.BIN\r\n' > "$work/a/install.001"

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -n | head -n 1; }

installer_runs=""
cp_runs=""
for i in 1 2 3; do
    rm -rf "$work/c/OUT" "$work/cp.bin"
    t0=$(now)
    (cd "$work/a" && "$bin" --display=none --drive "C=$work/c" > /dev/null)
    t1=$(now)
    cp "$work/a/BIG.BIN" "$work/cp.bin"
    t2=$(now)
    cmp -s "$work/a/BIG.BIN" "$work/c/OUT/BIG.BIN" || { echo "installer copy differs" >&2; exit 1; }
    installer_runs="$installer_runs $(echo "$t1 - $t0" | bc)"
    cp_runs="$cp_runs $(echo "$t2 - $t1" | bc)"
done
# shellcheck disable=SC2086
i_best=$(best $installer_runs)
# shellcheck disable=SC2086
c_best=$(best $cp_runs)
echo "200 MB through FILE (whole installer run): best ${i_best} s of:${installer_runs}"
echo "200 MB with cp:                            best ${c_best} s of:${cp_runs}"
echo "ratio installer/cp: $(echo "scale=2; $i_best / $c_best" | bc)"
