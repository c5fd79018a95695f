#!/usr/bin/env bash
# cpack -G DEB, then the package's control data, and its content unpacked into a scratch root.
# The package is never installed on this machine: dpkg -x only unpacks it.
#   prova_pacchetto.sh BUILD_DIR CPACK
set -euo pipefail
source "$(dirname "$0")/comune.sh"
build="$1" cpack="$2"
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$lavoro/pacchetto" > "$lavoro/cpack.log" 2>&1 ||
    { cat "$lavoro/cpack.log" >&2; fallito "cpack -G DEB"; }
deb=$(ls "$lavoro"/pacchetto/morvelin_*.deb)
dpkg-deb --info "$deb"
campo() { dpkg-deb --field "$deb" "$1"; }
[ "$(campo Package)" = morvelin ] || fallito "nome del pacchetto"
dipende=$(campo Depends)
# Computed from the binaries, so the C library and Qt's widgets are there with versions.
for lib in libc6 libqt6core6 libqt6widgets6 libstdc++6; do
    [[ ", $dipende" == *", $lib ("* ]] || fallito "Depends senza $lib: $dipende"
done
# The OpenStreetMap reader's decoders (bzip2, gzip, XML), some without a version.
for lib in libbz2-1.0 zlib1g libexpat1; do
    [[ ", $dipende," == *", $lib"[\ ,]* ]] || fallito "Depends senza $lib: $dipende"
done
dpkg-deb -x "$deb" "$lavoro/radice"
controlla_albero "$lavoro/radice"
esegui_esempio "$lavoro/radice"
# Whether this machine could install it: apt's dry run resolves every dependency.
if command -v apt-get > /dev/null; then
    apt-get install --simulate --no-install-recommends "$deb" > "$lavoro/apt.log" 2>&1 ||
        { cat "$lavoro/apt.log" >&2; fallito "apt-get non potrebbe installare il pacchetto"; }
    grep -q '^Inst morvelin' "$lavoro/apt.log" || { cat "$lavoro/apt.log" >&2; fallito "apt-get --simulate"; }
fi
echo "pacchetto $(basename "$deb"): ok"
