# Sourced by the game drivers: copies $game and $engine (as ./velmora) into a
# temporary folder removed at exit, goes there, and sets the headless drivers.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game"/. "$work"/
cp "$engine" "$work"/velmora
cd "$work"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless VELMORA_NO_MESSAGEBOX=1
