"""Our saved states as hosts keep them (the framework's XML-in-binary form, base64-encoded).

  state_blob.py TAG NAME=VALUE...            a state of one element with these attributes
                                             (settings it leaves out keep their values)
  state_blob.py --qtractor TAG NAME=VALUE... the same as a Qtractor session keeps a binary
                                             state property: zlib behind a big-endian length
  state_blob.py --read-qtractor SESSION URI  the state Qtractor saved for that plug-in, as XML

Examples: state_blob.py QF8526 keySource=SEND; state_blob.py QFSEND name=KICK user=1"""
import base64
import re
import struct
import sys
import zlib
from xml.sax.saxutils import quoteattr


def blob(tag, pairs):
    attributes = " ".join(f"{name}={quoteattr(value)}" for name, value in (p.split("=", 1) for p in pairs))
    text = f'<?xml version="1.0" encoding="UTF-8"?>\n<{tag} {attributes}/>'.encode()
    return b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"


def qt_compressed(data):
    return struct.pack(">I", len(data)) + zlib.compress(data)


def read_qtractor(session, uri):
    """Qtractor keeps a plug-in's whole LV2 state as compressed Turtle; ours is a base64 literal
    in it under <URI#state>."""
    for body in re.findall(r"<config [^>]*>([^<]*)</config>", open(session).read()):
        turtle = zlib.decompress(base64.b64decode("".join(body.split()))[4:]).decode()
        found = re.search(rf'<{re.escape(uri)}#state>\s*"""([^"]*)"""', turtle)
        if found and f"appliesTo <{uri}>" in turtle:
            data = base64.b64decode("".join(found.group(1).split()))
            (size,) = struct.unpack("<I", data[4:8])
            return data[8:8 + size].decode()
    sys.exit(f"no state for {uri} in {session}")


if sys.argv[1] == "--read-qtractor":
    print(read_qtractor(sys.argv[2], sys.argv[3]))
elif sys.argv[1] == "--qtractor":
    print(base64.b64encode(qt_compressed(blob(sys.argv[2], sys.argv[3:]))).decode())
else:
    print(base64.b64encode(blob(sys.argv[1], sys.argv[2:])).decode())
