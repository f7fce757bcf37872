# Nothing on standard error looks like a failure: at most one line that says
# there is no display and one that says there is no sound device; no line of
# a probe for another driver (Wayland's missing runtime folder, ALSA's cards).
set -eu
status=0
while IFS= read -r line; do
    case "$line" in
    "video: no display to show the game on; it runs unseen") ;;
    "sound: no sound device ("*"); the game plays silently") ;;
    *) echo "unexpected on standard error: $line" >&2; status=1 ;;
    esac
done <stderr.log
exit $status
