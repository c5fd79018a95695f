#!/usr/bin/env bash
# Renders morvelin.svg into the PNG sizes of the hicolor icon theme (needs Debian's librsvg2-bin).
# The PNGs are kept in the tree, so building never needs the renderer.
set -euo pipefail
cd "$(dirname "$0")"
for n in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$n" -h "$n" morvelin.svg -o "morvelin-$n.png"
done
