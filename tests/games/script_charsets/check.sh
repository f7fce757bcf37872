# With the log off the script in the other charset is named on standard
# error, once; with the log on (the first run) it is only in the log.
set -eu
line='sjis.iet: the script is not UTF-8, but CHARSET in system.ini is "UTF-8": save it as UTF-8, or leave CHARSET out for Shift_JIS'
[ "$(grep -cxF "$line" stderr.log)" -eq 1 ] || { echo "not on standard error once: $line" >&2; cat stderr.log >&2; exit 1; }
! grep -q 'utf8.iet' stderr.log || { echo "the first run's line went to standard error" >&2; exit 1; }
