# The box named the file and said what a save from someone else can do
# (its texts go to standard error too), once for each load.
set -eu
[ "$(grep -cF '「elsewhere.dat」は、あなたがこのゲームで作ったセーブデータではありません' stderr.log)" -eq 2 ]
[ "$(grep -cF 'A save from someone else can change or delete your files.' stderr.log)" -eq 2 ]
