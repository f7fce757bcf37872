# The opener got the URL as its one argument, unchanged, and no shell ran it.
set -eu
for i in $(seq 100); do [ -f opened.txt ] && break; sleep 0.1; done
printf '%s\n' 1 "[https://example.com/?q=a b&c='1';touch pwned]" >expected-open.txt
diff -u expected-open.txt opened.txt
[ ! -e pwned ]
