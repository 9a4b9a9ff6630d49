#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh -DONDRAVELL_BUILD_TESTS=ON

# The editor tests open real windows: give them a virtual display.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure --timeout 900

# The built VST3, VST 2.4 and LV2 in a real DAW: Debian's Ardour, headless.
scripts/daw-test.sh

# The Debian package: lintian, its files, and the host tests and Ardour on its plug-ins.
scripts/package.sh
tests/package/check-package.sh "$(ls -t build/ondravell_*_amd64.deb | head -n 1)"

# The tests again under AddressSanitizer, UndefinedBehaviorSanitizer and ThreadSanitizer,
# then about a minute of fuzzing per target with a fixed seed, so the run is repeatable
# (scripts/fuzz.sh 3600 fuzzes for an hour).
scripts/sanitize.sh
scripts/fuzz.sh --ci
