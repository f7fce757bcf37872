# The opener got the URL as its one argument, unchanged, and no shell ran it;
# it held none of the engine's descriptors, and what it said went to the
# engine's standard error, never into the log on its standard output.
set -eu
for i in $(seq 100); do [ -f opened.txt ] && break; sleep 0.1; done
printf '%s\n' 1 "[https://example.com/?q=a b&c='1';touch pwned]" >expected-open.txt
diff -u expected-open.txt opened.txt
[ ! -e pwned ]
[ ! -s descriptors.txt ]
! grep -q "the opener speaks" actual.log
grep -q "the opener speaks" stderr.log
