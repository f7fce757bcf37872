# The other player's files: made by a copy of the game run with its own home
# and data folder (so signed with its own key), then put beside the player's.
set -eu
cp story.iet velmora maker/
# Its exit status is not the test's (a sanitizer build reports the leaks of
# system libraries there): the files it made are, and each is copied below.
(cd maker && HOME="$PWD/../other-user" XDG_DATA_HOME="$PWD/../other-user/data" SDL_VIDEODRIVER=offscreen VELMORA_NO_MESSAGEBOX=1 \
    timeout 60 ./velmora >make.log 2>&1) || [ $? -ne 124 ]
cp maker/saveg.dat maker/system.dat maker/elsewhere.dat .
rm -rf maker other-user
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >empty-fonts.conf
