#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus into corpus/ beside this script: small address-library files
covering each code, scaling, the header's failure modes and the decoder's refusals."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def header(count, pointer_size=8, name=b"corpus", fmt=2, version=(1, 10, 32, 0)):
    return (struct.pack("<5I", fmt, *version) + struct.pack("<I", len(name)) + name
            + struct.pack("<2I", pointer_size, count))


WORKED_EXAMPLE = bytes.fromhex(
    "00" "6400000000000000" "0010000000000000"  # id 100, offset 4096
    "92" "05"  # id 105, offset 4104
    "47" "e0930400" "0020"  # id 300000, offset 12296
    "e3" "03" "1000")  # id 299997, offset 128


def runs():
    # A real file's shape: long runs of 0x91 broken by id gaps and offset jumps.
    body = bytes.fromhex("77" "e8030000" "00100000")  # id 1000, offset 0x1000
    for run in range(4):
        body += b"\x91" * 40
        body += bytes.fromhex("a2 07 40")  # id + 7, offset + 0x40 pointer sizes
        body += bytes.fromhex("44 0001 0080")  # id + 256, offset + 0x8000
    return header(1 + 4 * 42, name=b"runs") + body


def u64_ids():
    entries = [(0x0123456789ABCDEF, 0x140001000), (0xFFFFFFFFFFFFFFFE, 0xFFFFFFFFFFFFFFF8),
               (0x8000000000000000, 0x10)]
    body = b"".join(b"\x00" + struct.pack("<2Q", i, o) for i, o in entries)
    body += b"\x91\x91"  # ids wrap past the top
    return header(len(entries) + 2, name=b"") + body


def mixed_codes(pointer_size):
    # Every id code and every offset code, scaled and not, between runs of the usual entry.
    body = bytes.fromhex("00" "0010000000000000" "0000400000000000")
    payload = {0: b"\x10\x00\x00\x00\x00\x00\x00\x00", 1: b"", 2: b"\x03", 3: b"\x02",
               4: b"\x00\x01", 5: b"\x80\x00", 6: b"\x34\x12", 7: b"\x78\x56\x34\x12"}
    count = 1
    for code in range(8):
        for scaled in (0, 0x80):
            body += b"\x91" * (3 + code)
            body += bytes([scaled | code << 4 | code]) + payload[code] + payload[code]
            count += 4 + code
    return header(count, pointer_size=pointer_size, name=b"mixed") + body


FILES = {
    "worked_example.bin": header(4) + WORKED_EXAMPLE,
    "runs_0x91.bin": runs(),
    "u64_ids.bin": u64_ids(),
    "truncated.bin": (header(4) + WORKED_EXAMPLE)[:-6],
    "id_code_8.bin": header(3) + bytes.fromhex("11 11 08 00000000"),
    "zero_pointer_size.bin": header(3, pointer_size=0) + bytes.fromhex("11 11 91"),
    "format_1.bin": header(4, fmt=1) + WORKED_EXAMPLE,
    "mixed_codes.bin": mixed_codes(8),
    "odd_pointer_size.bin": mixed_codes(12),
    # The usual entry after offset 2^64 - 8 wraps to offset 0, which the encoder can only spell
    # in two bytes.
    "wrapped_scaled_offset.bin": header(2) + bytes.fromhex("01 f8ffffffffffffff 91"),
    "long_name.bin": header(2, pointer_size=4, name=b"N" * 40) + bytes.fromhex("11 91"),
}

if __name__ == "__main__":
    corpus = HERE / "corpus"
    corpus.mkdir(exist_ok=True)
    for name, data in FILES.items():
        (corpus / name).write_bytes(data)
