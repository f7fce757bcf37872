#!/usr/bin/env python3
# Writes compiled.iet, the compiled form of:
#   *greet
#   [inner p="$who"]   (line 1)
import struct


def integer(value):
    return struct.pack('<i', value)


def string(text):
    data = text.encode()
    return integer(len(data)) + data + b'\0'


entries = [
    integer(1) + string('greet'),  # a label: the index of the next tag
    integer(0) + string('inner') + integer(1) + integer(1) + string('p') + string('$who'),
]
with open('compiled.iet', 'wb') as out:
    out.write(b'KRX\x01\x00' + integer(len(entries)) + b''.join(entries))
