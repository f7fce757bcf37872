# Mono noise whose lengths end at a half's end of a 1-s stream half: one
# half, a half of it, a quarter of it, and an intro and a loop part that fill
# one half together. Each file's samples as played go to NAME.pcm.
set -eu
"$VELMORA_SOUND_FILE" music.ogg 44100 1
"$VELMORA_SOUND_FILE" effect.wav 22050 2
"$VELMORA_SOUND_FILE" faded.wav 11025 3
"$VELMORA_SOUND_FILE" pair_a.ogg 22050 4
"$VELMORA_SOUND_FILE" pair_b.ogg 22050 5
