# The box named the file and said what a save from elsewhere still chooses
# once the player agrees (its texts go to standard error too), once for each question.
set -eu
[ "$(grep -cF '「elsewhere.dat」は、あなたがこのゲームで作ったセーブデータではありません' stderr.log)" -eq 3 ]
[ "$(grep -cF "it chooses where the game resumes and the values of the game's own variables, and the game's own scripts then run with those values" stderr.log)" -eq 5 ]
[ "$(grep -cF 'ゲームを再開する場所とゲームの変数の値を、このセーブデータが決めます。' stderr.log)" -eq 5 ]
# Every question was shown, not answered for want of a box.
! grep -F 'message box: not shown' stderr.log
