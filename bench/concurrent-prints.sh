#!/bin/sh
# Prints with PROCS kadu-print processes at once on one world folder, ROUNDS
# times, and checks every job against the same job printed alone. With
# --with-update one more process per round installs a changed driver data file
# (KADU_DRIVER_DATA) into the same world at the same time.
# Usage: bench/concurrent-prints.sh KADU_PRINT [ROUNDS] [PROCS] [--with-update]
set -u
exe=${1:?usage: concurrent-prints.sh KADU_PRINT [ROUNDS] [PROCS] [--with-update]}
rounds=${2:-20}
procs=${3:-8}
update=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/kadu-concurrent.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$(dirname "$0")/../data
pbm="$work/page.pbm"
# A small picture: the raster path reads it while the world is shared.
printf 'P1\n16 16\n' > "$pbm"
i=0; while [ $i -lt 256 ]; do printf '%d ' $(( (i / 16 + i) % 2 )) >> "$pbm"; i=$((i + 1)); done
# The settings of each process: both modes, simplex and duplex.
args() {
  case $(( $1 % 4 )) in
    0) echo "--set dmDuplex=1" ;;
    1) echo "--set dmDuplex=2" ;;
    2) echo "--page-image $pbm --set dmDuplex=2" ;;
    3) echo "--page-image $pbm --set dmDuplex=1 --set dmMediaType=2" ;;
  esac
}
# The same jobs, each alone in a fresh world.
p=0; while [ $p -lt "$procs" ]; do
  # shellcheck disable=SC2046
  "$exe" --world "$work/alone$p" $(args $p) -o "$work/expected$p.prn" 2>"$work/alone$p.err" ||
    { echo "a single run failed:"; cat "$work/alone$p.err"; exit 1; }
  p=$((p + 1))
done
if [ "$update" = "--with-update" ]; then
  mkdir -p "$work/changed"
  cp "$src"/*.DAT "$src"/*.INI "$src"/*.CAP "$work/changed/"
  # A comment more in a file the printed model does not read: a changed driver
  # file, the same jobs.
  printf '; updated\n' >> "$work/changed/KJ3100.INI"
fi
bad=0; failed=0
r=0; while [ $r -lt "$rounds" ]; do
  p=0; while [ $p -lt "$procs" ]; do
    # shellcheck disable=SC2046
    "$exe" --world "$work/shared" $(args $p) -o "$work/r$r-$p.prn" 2>"$work/r$r-$p.err" &
    p=$((p + 1))
  done
  if [ "$update" = "--with-update" ]; then
    KADU_DRIVER_DATA="$work/changed" "$exe" --world "$work/shared" -o "$work/r$r-update.prn" 2>"$work/r$r-update.err" &
  fi
  wait
  p=0; while [ $p -lt "$procs" ]; do
    if [ ! -f "$work/r$r-$p.prn" ]; then
      failed=$((failed + 1)); echo "round $r process $p failed: $(cat "$work/r$r-$p.err")"
    elif ! cmp -s "$work/r$r-$p.prn" "$work/expected$p.prn"; then
      bad=$((bad + 1)); echo "round $r process $p printed a different job"
    fi
    p=$((p + 1))
  done
  if [ "$update" = "--with-update" ] && [ ! -f "$work/r$r-update.prn" ]; then
    failed=$((failed + 1)); echo "round $r updater failed: $(cat "$work/r$r-update.err")"
  fi
  r=$((r + 1))
done
echo "$rounds rounds x $procs processes${update:+ (with a driver update each round)}: $bad different, $failed failed"
[ $bad -eq 0 ] && [ $failed -eq 0 ]
