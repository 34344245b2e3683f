#!/usr/bin/env bash
# Shots of every level for a person to review: each level from behind the player's car on its
# start place and from above its whole layout (quorvel_gallery: the game itself, drawn from those
# two cameras once the level is loaded; <level>_start.png, <level>_above.png); every car (the
# Koenigsegg, which no challenge lets a player drive, made in the world), close up (car_<name>.png); the tour's shot of
# each of the 46 challenges as a player reaches them, after 15 s of driving (<level>.png); and the
# sprint and the circuit played under Xvfb with the arrow keys held; and the pages of the front end
# and of a game (pages/), as the played tests see them. Every shot goes to
# <build>/gallery/ (default build/gallery). Needs xvfb-run, xdotool, xwd and ImageMagick. The
# program runs with a per-user folder of its own, never the user's.
#
#   tools/gallery.sh [build folder] [level ...]   (levels: challenge names, or none for all)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
shift || true
mkdir -p "$BUILD/gallery"
GALLERY=$(cd "$BUILD/gallery" && pwd)
cmake --build "$BUILD" -j3 --target Quorvel quorvel_sampledata quorvel_gallery tests_gamepc sample_data > /dev/null

export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 QUORVEL_MSGBOX=fail
if [ $# -gt 0 ]; then
    export QUORVEL_TOUR_LEVELS=$(IFS=,; echo "$*")
fi
# Every level from its start and from above, three at a time, each on a display of its own.
LEVELS=("$@")
if [ ${#LEVELS[@]} -eq 0 ]; then
    mapfile -t LEVELS < <(unzip -Z1 "$BUILD/run/Data/DATA.ZIP" 'Bin/Levels/*.dam' | sed 's|.*/||; s|\.dam$||')
fi
views() {
    local level=$1
    if timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD/tools/gallery/quorvel_gallery" \
        "$BUILD/run" "$GALLERY" "$level" > "$GALLERY/${level}_views.log" 2>&1; then
        for view in start above; do
            convert "$GALLERY/${level}_$view.bmp" "$GALLERY/${level}_$view.png" && rm "$GALLERY/${level}_$view.bmp"
        done
    else
        echo "gallery: $level: no views (see ${level}_views.log)"
    fi
}
export -f views
export BUILD GALLERY
printf '%s\n' "${LEVELS[@]}" | xargs -P 3 -I{} bash -c 'views {}'

# Every car a player can drive, close up on the sprint's start (car_<name>.png), three at a time.
car() {
    local car=$1
    if timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD/tools/gallery/quorvel_gallery" \
        "$BUILD/run" "$GALLERY" FrBistroSprint "$car" > "$GALLERY/car_${car}.log" 2>&1; then
        convert "$GALLERY/car_$car.bmp" "$GALLERY/car_$car.png" && rm "$GALLERY/car_$car.bmp"
    else
        echo "gallery: car $car: no shot (see car_${car}.log)"
    fi
}
export -f car
if [ $# -eq 0 ]; then
    printf '%s\n' Froger Pallas Mirage Bug Hunter WunderCar Peps SilverClub Speeder Nimble Chevelle ThunderFox Koenigsegg |
        xargs -P 3 -I{} bash -c 'car {}'
fi

# The tour plays its levels on displays of its own; its failures are reported, not fatal here.
(cd "$BUILD" && ctest -R '^Tour/' --timeout 900 > "$GALLERY/tour.txt" 2>&1) || true
cp "$BUILD"/tour/shots/*.png "$GALLERY"/ 2> /dev/null || true

# A level started from the command line: a shot at the start, after 5 s held on Up, and after
# a turn to the left.
play() {
    local level=$1 display=:$2
    Xvfb "$display" -screen 0 1280x1024x24 > /dev/null 2>&1 &
    local xvfb=$!
    sleep 1
    local user
    user=$(mktemp -d)
    (cd "$BUILD/run" && HOME=$user XDG_DATA_HOME=$user DISPLAY=$display exec ../gamepc/Quorvel "-solo:$level" > "$GALLERY/$level.log" 2>&1) &
    local game=$!
    sleep 9
    shot() { DISPLAY=$display xwd -root | convert xwd:- -crop 1024x768+0+0 "$GALLERY/${level}_played_$1.png"; }
    shot start
    DISPLAY=$display xdotool keydown Up
    sleep 5
    shot ahead
    DISPLAY=$display xdotool keydown Left
    sleep 1.5
    DISPLAY=$display xdotool keyup Left
    sleep 2
    shot turn
    DISPLAY=$display xdotool keyup Up
    kill "$game" 2> /dev/null || true
    wait "$game" 2> /dev/null || true
    kill "$xvfb"
    wait "$xvfb" 2> /dev/null || true
    rm -rf "$user"
}
if [ $# -eq 0 ]; then
    play FrBistroSprint 91
    play FrBistroCircuit 91
fi
# The front-end and in-game pages as the played tests walk them: each test compares its shot of a
# page with these pictures at every run, so they are the pages as the program draws them today.
mkdir -p "$GALLERY/pages"
cp tests/gamepc/reference/*.png "$GALLERY/pages/"
echo "gallery: $(ls "$GALLERY"/*.png | wc -l) shots of levels and $(ls "$GALLERY"/pages/*.png | wc -l) of pages in $GALLERY"
