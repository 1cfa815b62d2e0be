"""Prints the state the program saved in its settings file, as XML.
The framework keeps it as its own base64: the byte count, a dot, then six bits per character,
least significant first, from an alphabet of its own. The state is a header of 8 bytes, then
XML."""
import re
import sys

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

text = open(sys.argv[1]).read()
found = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text)
if found is None:
    sys.exit("no saved state in " + sys.argv[1])
size, chars = int(found.group(1)), found.group(2)
data = bytearray(size)
for i, c in enumerate(chars):
    value = ALPHABET.index(c)
    for j in range(6):
        bit = i * 6 + j
        if bit < size * 8 and value >> j & 1:
            data[bit >> 3] |= 1 << (bit & 7)
print(data[8:].rstrip(b"\0").decode())
