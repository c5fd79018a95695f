#!/usr/bin/env bash
# Remakes the README's pictures in docs/schermate/ on a private virtual screen (Debian's xvfb and
# xauth): the main window with the grid example, its report and, once the results window has
# its "Mappa" button, the results map.
#   tools/schermate/schermate.sh [BUILD_DIR]
set -euo pipefail
radice="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$radice/build}"
command -v xvfb-run > /dev/null || { echo "manca xvfb-run: apt-get install xvfb xauth" >&2; exit 2; }
cmake --build "$build" --target schermate morvelin-batch intgrats > /dev/null
xvfb-run -a -s "-screen 0 1280x900x24" \
    "$build/bin/schermate" "$radice/esempi/griglia_incidente" "$radice/docs/schermate"
