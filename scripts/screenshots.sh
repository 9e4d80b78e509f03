#!/usr/bin/env bash
# Writes one PNG per window, sheet and panel of the program into OUTDIR/<language>-<palette>/,
# in English and German, each in the light and a dark palette.
# The gui tests open every window with the example database or a generated store; with
# QUORVEL_SCREENSHOT_DIR set they also save what they show, with the program's strings table for the
# session's language installed. They run on Xvfb so that the windows are drawn by the same platform
# plugin as on a desktop. QUORVEL_SCREENSHOT_LANGUAGES and QUORVEL_SCREENSHOT_PALETTES narrow the runs
# (for example QUORVEL_SCREENSHOT_LANGUAGES=de_DE QUORVEL_SCREENSHOT_PALETTES=light).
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

export QUORVEL_GUI_TEST=1
export QT_QPA_PLATFORM=xcb
status=0
for language in ${QUORVEL_SCREENSHOT_LANGUAGES:-en_US de_DE}; do
  for palette in ${QUORVEL_SCREENSHOT_PALETTES:-light dark}; do
    dir=$out/$language-$palette
    mkdir -p "$dir"
    # The program picks its strings table from the session's language, as on a desktop.
    export LANG=$language.UTF-8 LC_ALL=$language.UTF-8 LANGUAGE=${language%%_*}
    export QUORVEL_SCREENSHOT_DIR=$dir QUORVEL_SCREENSHOT_PALETTE=$palette
    for test in "$build"/tests/tests_*_gui; do
      [ -x "$test" ] || continue
      echo "screenshots ($language, $palette): $(basename "$test")"
      dbus-run-session -- bash scripts/with-test-keyring.sh \
        xvfb-run -a -s "-screen 0 1600x1000x24" "$test" --gtest_brief=1 || status=1
    done
    # The journeys through the whole program (fake PayPal, real keyring) add its key moments.
    echo "screenshots ($language, $palette): journeys"
    dbus-run-session -- bash scripts/with-test-keyring.sh \
      xvfb-run -a -s "-screen 0 1600x1000x24" "$build"/tests/tests_app_integration --gtest_brief=1 \
      --gtest_filter='FirstRun.*:DownloadJourney.*' || status=1
    echo "$dir: $(ls "$dir" | wc -l) screenshots"
  done
done
exit $status
