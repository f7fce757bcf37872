#!/bin/sh
# The engine never writes a file that it would then run or read as settings:
# every file is written through CReplacingFile (src/resources/replacing_file.cpp),
# whose check refuses each name on the one list of what the engine reads as
# code or settings (src/resources/read_names.h). Fails when code outside it
# writes, renames or makes a file or folder, and when a literal file name of a
# settings or code kind the list does not cover appears in code: a new reader
# takes its name from the list, so that the check knows it.
src="$1"
cd "$src/.." || exit 1

writes='\b(fopen|freopen|fdopen|creat|mkdir|mkdirat|renameat|truncate|ftruncate|mkstemps?|mkostemps?)\s*\(|(std::|[^.:>_[:alnum:]])rename\s*\(|\bofstream\b|\bstd::fstream\b|std::filesystem::(copy|copy_file|rename|create_directory|create_directories|resize_file|create_symlink|create_hard_link)\b|\b(CreateTemporaryFileBeside|RenameFile|MakeFolders|MakePrivateFolders|RemoveEmptyFolders)\s*\(|\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b|SDL_RWFromFile'
# Where the platform layer's primitives live, and what only they do.
allowed='^src/platform/posix/file_system\.cpp:|^src/platform/file_system\.h:|^src/resources/replacing_file\.cpp:'
allowed="$allowed|^src/resources/file\.cpp:.*platform::MakeFolders"          # CreateFolder: a folder, no file
allowed="$allowed|^src/platform/posix/named_mutex\.cpp:.*(O_CREAT|O_RDWR|MakePrivateFolders)"  # its lock, in a folder of the player's own
allowed="$allowed|^src/platform/posix/players_own_file\.cpp:.*O_RDWR"     # the lock's and the debugger link's files, never made
# Only code: what follows "//" is a comment.
code() {
    find src \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
        xargs -0 awk '{ line = $0; sub(/\/\/.*/, "", line); print FILENAME ":" FNR ": " line }'
}
hits=$(code | grep -E "^[^:]+:[0-9]+: .*($writes)" | grep -vE "$allowed")
if [ -n "$hits" ]; then
    echo "files opened, written or made other than through CReplacingFile or the platform layer:"; echo "$hits"; exit 1
fi
names=$(code | grep -E '"[^"]*\.(ini|cfg|conf|json|xml|toml|yaml|yml|luac|exe)"' | grep -v '^src/resources/read_names\.h:')
if [ -n "$names" ]; then
    echo "names of settings or code read outside the list of src/resources/read_names.h:"; echo "$names"; exit 1
fi
echo "read and write fence ok"
