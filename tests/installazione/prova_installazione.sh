#!/usr/bin/env bash
# cmake --install into a scratch prefix, as the README says, then checks what landed there.
#   prova_installazione.sh BUILD_DIR CMAKE
set -euo pipefail
source "$(dirname "$0")/comune.sh"
build="$1" cmake="$2"
radice=$(mktemp -d)
trap 'rm -rf "$radice"' EXIT
"$cmake" --install "$build" --prefix "$radice/usr" > "$radice/install.log" ||
    { cat "$radice/install.log" >&2; fallito "cmake --install"; }
controlla_albero "$radice"
esegui_esempio "$radice"
echo "installazione in $radice/usr: ok"
