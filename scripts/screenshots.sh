#!/usr/bin/env bash
# Writes one PNG per window, sheet and panel of the program into OUTDIR.
# The gui tests open every window with the example database or a generated store; with
# QUORVEL_SCREENSHOT_DIR set they also save what they show. They run on Xvfb so that the
# windows are drawn by the same platform plugin as on a desktop. QUORVEL_SCREENSHOT_PALETTE=dark
# draws them in a dark palette.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:?usage: scripts/screenshots.sh OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$here"

bash scripts/install-deps.sh >/dev/null
build=${QUORVEL_SCREENSHOT_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)"

export QUORVEL_SCREENSHOT_DIR=$out
export QUORVEL_GUI_TEST=1
export QT_QPA_PLATFORM=xcb
status=0
for test in "$build"/tests/tests_*_gui; do
  [ -x "$test" ] || continue
  echo "screenshots: $(basename "$test")"
  dbus-run-session -- bash scripts/with-test-keyring.sh \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$test" --gtest_brief=1 || status=1
done
# The journeys through the whole program (fake PayPal, real keyring) add its key moments.
echo "screenshots: journeys"
dbus-run-session -- bash scripts/with-test-keyring.sh \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build"/tests/tests_app_integration --gtest_brief=1 \
  --gtest_filter='FirstRun.*:DownloadJourney.*' || status=1
ls "$out"
exit $status
