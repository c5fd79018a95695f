#!/usr/bin/env bash
# Remakes the README's pictures in docs/schermate/ on a private virtual screen (Debian's xvfb and
# xauth): the main window with the grid example, its report and the results map.
#   tools/schermate/schermate.sh [BUILD_DIR]
set -euo pipefail
radice="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$radice/build}"
command -v xvfb-run > /dev/null || { echo "manca xvfb-run: apt-get install xvfb xauth" >&2; exit 2; }
cmake --build "$build" --target schermate morvelin-batch intgrats > /dev/null
# The map in the incident's last interval (1500-1800 s), with the closed arc 3's chart under it.
xvfb-run -a -s "-screen 0 1280x900x24" \
    "$build/bin/schermate" "$radice/esempi/griglia_incidente" "$radice/docs/schermate" 1500 3
