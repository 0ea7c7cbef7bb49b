# Sourced by the peer benchmarks. Expects `rounds`, `runs` and `work` to be set.
# median_seconds COMMAND... : the median wall time of the command, output to /dev/null.
median_seconds() {
  if command -v hyperfine >/dev/null; then
    local medians=()
    for ((r = 0; r < rounds; r++)); do
      hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/h.json" "$*" >/dev/null 2>&1
      medians+=("$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/h.json")")
    done
    printf '%s\n' "${medians[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
  else
    local times=()
    for ((r = 0; r < runs; r++)); do
      local start end
      start=$(date +%s%N)
      "$@" >/dev/null 2>&1
      end=$(date +%s%N)
      times+=("$(( end - start ))")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.6f\n", a[int((NR+1)/2)] / 1e9}'
  fi
}
