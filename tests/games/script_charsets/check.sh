# With the log off the scripts in the other charset and in UTF-16 are named
# on standard error, once each; with the log on (the first run) they are only
# in the log.
set -eu
for line in 'sjis.iet: the script is not UTF-8, but CHARSET in system.ini is "UTF-8": save it as UTF-8, or leave CHARSET out for Shift_JIS' \
    'wide.iet: the script is UTF-16 (big-endian), by its byte-order mark, which the engine does not read, so the script is not loaded: save it as UTF-8'; do
    [ "$(grep -cxF "$line" stderr.log)" -eq 1 ] || { echo "not on standard error once: $line" >&2; cat stderr.log >&2; exit 1; }
done
! grep -q 'utf8.iet\|utf16.iet' stderr.log || { echo "the first run's line went to standard error" >&2; exit 1; }
