# Every question was shown (in a face of the system's), not answered for want of a box.
set -eu
[ "$(grep -cF '「elsewhere.dat」は' stderr.log)" -eq 2 ]
! grep -F 'message box: not shown' stderr.log
