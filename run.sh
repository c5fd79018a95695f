#!/usr/bin/env bash
# One entry for a fresh Debian 12 machine: installs what is missing, builds, then starts the
# program (./run.sh start) or runs every test (./run.sh test).
set -euo pipefail
cd "$(dirname "$0")"

PACCHETTI=(cmake g++ make qt6-base-dev fonts-dejavu-core)

installa() {
    local mancanti=()
    for p in "${PACCHETTI[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || mancanti+=("$p")
    done
    [ ${#mancanti[@]} -eq 0 ] && return
    local su=""
    [ "$(id -u)" -eq 0 ] || su=sudo
    $su apt-get update
    DEBIAN_FRONTEND=noninteractive $su apt-get install -y --no-install-recommends "${mancanti[@]}"
}

compila() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(nproc)"
}

case "${1:-}" in
    start)
        installa; compila
        exec build/bin/morvelin ;;
    test)
        installa; compila
        ctest --test-dir build --output-on-failure -j "$(nproc)"
        build/bin/bench_intgrats --breve
        build/bin/bench_documento --breve
        QT_QPA_PLATFORM=offscreen build/bin/bench_finestre --breve ;;
    *)
        echo "uso: $0 start | test" >&2; exit 2 ;;
esac
