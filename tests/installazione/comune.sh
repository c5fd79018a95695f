# Shared by the installation tests: failure reporting, the installed tree's checks, and a run of
# the installed programs on an installed example.

fallito() {
    echo "FALLITO: $*" >&2
    exit 1
}

# controlla_albero ROOT: ROOT/usr holds the programs, the examples, the desktop entry, the
# metainfo and the icons, and the two validators accept the entry and the metainfo.
controlla_albero() {
    local usr="$1/usr"
    for p in morvelin morvelin-batch morvelin-osm intgrats; do
        [ -x "$usr/bin/$p" ] || fallito "manca $usr/bin/$p"
    done
    for e in incrocio_semaforico strada_principale griglia_incidente; do
        for f in "$e.drs" master.int FileNodi.dat FileArchi.dat FileMatriceOD.dat FileSemafori.dat \
                 FileIncidenti.dat LEGGIMI.txt; do
            [ -f "$usr/share/morvelin/esempi/$e/$f" ] || fallito "manca l'esempio $e/$f"
        done
    done
    [ -f "$usr/share/icons/hicolor/scalable/apps/morvelin.svg" ] || fallito "manca l'icona SVG"
    for n in 16 24 32 48 64 128 256; do
        local png="$usr/share/icons/hicolor/${n}x${n}/apps/morvelin.png"
        [ -f "$png" ] || fallito "manca $png"
        # A PNG's width and height, big-endian, stand at bytes 16-23 of its IHDR chunk.
        local dim
        dim=$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
        [ "$dim" = "$n $n" ] || fallito "$png non è ${n}x${n} ($dim)"
    done
    local desktop="$usr/share/applications/morvelin.desktop"
    [ -f "$desktop" ] || fallito "manca $desktop"
    desktop-file-validate "$desktop" || fallito "desktop-file-validate rifiuta $desktop"
    grep -qx 'Categories=Education;Science;' "$desktop" || fallito "categorie del menu"
    local metainfo
    metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml 2>/dev/null | head -n1)
    [ -n "$metainfo" ] || fallito "manca il file metainfo"
    appstreamcli validate --no-net "$metainfo" || fallito "appstreamcli rifiuta $metainfo"
    grep -q '<screenshot' "$metainfo" || fallito "metainfo senza schermata"
    grep -q '<launchable type="desktop-id">morvelin.desktop</launchable>' "$metainfo" ||
        fallito "metainfo senza la voce del menu"
}

# esegui_esempio ROOT: the installed morvelin-batch runs a launch batch in a copy of an installed
# example, with an empty search path, so the intgrats that it runs is the one installed beside it.
esegui_esempio() {
    local usr="$1/usr" lavoro
    lavoro=$(mktemp -d)
    cp "$usr/share/morvelin/esempi/incrocio_semaforico/"* "$lavoro/"
    printf 'intgrats master.int\r\ndel avvio.bat\r\n' > "$lavoro/avvio.bat"
    mkdir "$lavoro/vuota"
    (cd "$lavoro" && PATH="$lavoro/vuota" "$usr/bin/morvelin-batch" avvio.bat > console.txt 2>&1) ||
        { cat "$lavoro/console.txt" >&2; fallito "morvelin-batch avvio.bat è uscito con errore"; }
    [ ! -e "$lavoro/avvio.bat" ] || fallito "il batch non si è cancellato"
    grep -q '^RIEPILOGO' "$lavoro/Risultat.txt" || fallito "rapporto senza RIEPILOGO"
    ! grep -q '^ERRORI' "$lavoro/Risultat.txt" || fallito "rapporto con ERRORI"
    # And intgrats alone, for its exit status.
    (cd "$lavoro" && "$usr/bin/intgrats" master.int > /dev/null) || fallito "intgrats: esito $?"
    rm -rf "$lavoro"
}
