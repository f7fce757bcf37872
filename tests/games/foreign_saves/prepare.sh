# The saves come from another copy of the game, run by another user (its
# own home and data folder), and are put beside the player's: victim.dat is
# the player's other slot. One save's position names no script at all.
set -eu
cp resume.iet macro.iet velmora maker/
mkdir -p other-user
# Its exit status is not the test's (a sanitizer build reports the leaks of
# system libraries there): the saves it made are, and each is copied below.
(cd maker && HOME="$PWD/../other-user" XDG_DATA_HOME="$PWD/../other-user/data" timeout 60 ./velmora >make.log 2>&1) ||
    [ $? -ne 124 ]
for save in save_file calllua self var_delete var_date ime written macro setflag lyevent lua_handler scope quick \
    quickcall; do
    cp "maker/$save.dat" .
done
rm -rf maker other-user
python3 "$1/../fixtures/save/crafted_save.py" no_script.dat "" 0
printf 'precious\n' >victim.dat
