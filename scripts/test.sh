#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UndefinedBehaviorSanitizer (Clang) and runs
# every test; then builds the program as users get it (RelWithDebInfo, as scripts/run.sh does) and runs
# the journeys there too: timing races hide in the slower sanitized build.
# Integration tests get a private D-Bus session with a throw-away Secret Service keyring.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh
bash scripts/check-layers.sh

# Sanitizer objects are large; a small cache would evict the tree it just built.
if command -v ccache >/dev/null; then ccache --max-size=25G >/dev/null; fi

# Clang compiles the instrumented build in about half of GCC's time; the shipped build below
# stays GCC's, so the code goes through both.
build=${QUORVEL_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

dbus-run-session -- bash scripts/with-test-keyring.sh \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"

# Extra ctest arguments pick tests of the sanitized build only.
if [ $# -gt 0 ] || [ -n "${QUORVEL_SKIP_SHIPPED_BUILD:-}" ]; then exit 0; fi

unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
shipped=${QUORVEL_SHIPPED_BUILD_DIR:-build-rel}
cmake -S . -B "$shipped" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCH=OFF >/dev/null
cmake --build "$shipped" -j"$(nproc)" --target quorvel tests_app_integration tests_app_gui
exec dbus-run-session -- bash scripts/with-test-keyring.sh \
  ctest --test-dir "$shipped" --output-on-failure -j"$(nproc)" -R '^tests_app_(integration|gui)$'
