# Sourced by the side-by-side scripts: the peer's program, SuperTuxKart, found on the path or in
# /usr/games, installed from Debian when asked (WITH_PEER=1) and missing. Sets PEER_BIN.
PEER_BIN=""
if [ "$WITH_PEER" -eq 1 ]; then
    PEER_BIN=$(PATH="$PATH:/usr/games" command -v supertuxkart || true)
    if [ -z "$PEER_BIN" ]; then
        SUDO=""
        [ "$(id -u)" -eq 0 ] || SUDO=sudo
        $SUDO apt-get install -y supertuxkart >&2
        PEER_BIN=$(PATH="$PATH:/usr/games" command -v supertuxkart)
    fi
fi
