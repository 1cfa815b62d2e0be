"""Prints, base64-encoded, a QF.8526 state blob that names a key source and nothing else (the
framework's XML-in-binary form; settings it leaves out keep their values).
Usage: keyed_state_blob.py NAME"""
import base64
import struct
import sys

text = f'<?xml version="1.0" encoding="UTF-8"?>\n<QF8526 keySource="{sys.argv[1]}"/>'.encode()
sys.stdout.write(base64.b64encode(b"VC2!" + struct.pack("<I", len(text)) + text + b"\0").decode())
