# The values the log must show are worked out here by other programs:
# HMAC-SHA1 by openssl, CRC-32 by python3's zlib, Base64 by coreutils. The
# CRC fixture is over 1 MiB, so that it takes more than one read.
set -eu
python3 -c "import sys; sys.stdout.buffer.write(bytes(i * 7 % 251 for i in range(1500000)))" >big.bin
hmac() { printf '%s' "message" | openssl dgst -sha1 -hmac "$1" -binary | base64; }
key20=$(printf 'k%.0s' $(seq 20)); key70=$(printf 'k%.0s' $(seq 70))
crc=$(python3 -c "import zlib; print('%x' % zlib.crc32(open('big.bin', 'rb').read()))")
crcx=$(python3 -c "import zlib; print('0x%X' % zlib.crc32(open('big.bin', 'rb').read()))")
b64=$(printf '%s' "Velmora, base64!" | base64)
sed -i -e "s|@HMAC20@|$(hmac "$key20")|" -e "s|@HMAC70@|$(hmac "$key70")|" -e "s|@CRC@|$crc|" \
       -e "s|@CRCX@|$crcx|" -e "s|@BASE64@|$b64|" expected.log
