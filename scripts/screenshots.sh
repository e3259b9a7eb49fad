#!/usr/bin/env bash
# Builds Kestal, starts it on a virtual display (Xvfb, installed by the set-up) and saves one
# PNG per window into a folder (default build/screenshots, or the folder given as the first
# argument): the main window at start, after CALCULATE and in System evaluation mode, the full
# pulsar list, the sort dialog, the sun-noise window and its plot, and every other window, each
# as the screen shows it; then the same on a 1366 x 768 screen with a window manager and a
# panel, into the folder's 1366x768/. The program runs in a scratch folder with the shipped catalogue, a 3 m
# dish at 1420 MHz, a sun flux list and six noise measurements; nothing of the user's is touched.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" icewm
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Qt's run-time files go into the scratch folder too (without a session it would make a folder
# in /tmp and leave it there; the build runs Qt programs as well).
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKESTAL_BUILD_TESTS=OFF -DKESTAL_BUILD_BENCH=OFF
cmake --build "$here/build" --target kestal
out="$(realpath -m "${1:-$here/build/screenshots}")"
mkdir -p "$out"
cp "$here/data/ATNF.csv" "$work/ATNF.csv"
# A flux list on file, so that the sun's Y-factor can be calculated without the network.
cp "$here/tests/data/noaa_rstn/rad_txt_layout_assembled_2025-02-20_21.txt" "$work/SunFlowNoaa.txt"
printf '%s\n' "KESTAL DEFAULTS 7 : " Home 52.1 5.2 52 6 0 N 5 12 0 E JO22CC00 DP 3 69 1 1420 \
  0.23 38 0.1 0.5 4 18000 10000 4 10 0 3000 "KESTAL LOCATIONS :" > "$work/KestalDB.txt"
# Records of 11 lines: number, date, time, MHz, dBi, K, Jy, expected, measured, delta, comment.
for n in 1 2 3 4 5 6; do
  printf '%s\r\n' "$n" 01/12/2026 "09:0$n:00" 1420 30.5 90 1200000 "10.$n" "9.$((n + 3))" \
    0.7 "sample $n"
done > "$work/NoiseMeasurements.txt"
cp "$work/KestalDB.txt" "$work/KestalDB.start"
cd "$work"
# A fixed screen, no window manager; the probe goes to a closed local port, so no network.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY KESTAL_SCREENSHOTS="$out" \
  KESTAL_PROBE_URL=http://127.0.0.1:1/ timeout 300 \
  xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" "$here/build/app/kestal"
# The same windows on a laptop screen with a window manager and its panel: each picture shows
# the window with its frame, as far as it is on the screen.
mkdir -p "$out/1366x768"
cp "$work/KestalDB.start" "$work/KestalDB.txt"
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY KESTAL_SCREENSHOTS="$out/1366x768" \
  KESTAL_PROBE_URL=http://127.0.0.1:1/ KESTAL_PROGRAM="$here/build/app/kestal" timeout 300 \
  xvfb-run -a -s "-screen 0 1366x768x24 -dpi 96" \
  bash -c 'icewm >/dev/null 2>&1 & sleep 2; "$KESTAL_PROGRAM"; kill %1 2>/dev/null || true'
echo "Screenshots in $out"
