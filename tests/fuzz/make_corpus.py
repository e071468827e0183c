#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus into corpus/ beside this script: small address-library files
covering each code, scaling, the header's failure modes and the decoder's refusals, each code
alone and inside long runs of the usual entry. `make test` replays the corpus natively."""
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


# Payloads with every byte set and each distinct, so that adding, subtracting or taking a payload
# as it is, and reading too few or too many of its bytes, all give different values.
PAYLOAD = {0: bytes.fromhex("8877665544332211"), 1: b"", 2: b"\x5a", 3: b"\xa5", 4: b"\x2b\x1a",
           5: b"\x1b\x2a", 6: b"\x4d\x3c", 7: b"\x44\x33\x22\x11"}


def every_type_in_runs(pointer_size, alternating_lead=False):
    # Each of the 128 type bytes with an identifier code the decoder takes, after a run of the usual
    # entry of a changing length and with long runs after the last, so that each is decoded where
    # the decoder's bulk path is working and starts from every alignment of a run. After a lead
    # where entries and short runs alternate, the bulk path scans for runs after every entry
    # rather than only where the next byte is a usual entry.
    body = bytes.fromhex("a1 02 91 91 91") * 100 if alternating_lead else b""
    count = 400 if alternating_lead else 0
    body += bytes.fromhex("00" "0010000000000000" "0000400000000000")
    count += 1
    for scaled in (0, 0x80):
        for offset_code in range(8):
            for id_code in range(8):
                run = (id_code * 7 + offset_code * 3 + scaled // 0x40) % 23
                body += b"\x91" * run
                body += bytes([scaled | offset_code << 4 | id_code])
                body += PAYLOAD[id_code] + PAYLOAD[offset_code]
                count += run + 1
    body += b"\x91" * 64
    count += 64
    return header(count, pointer_size=pointer_size, name=b"types") + body


def header_cut_in(field):
    # A header that ends inside `field`, one byte short of its end.
    whole = header(1, name=b"cut") + b"\x11"
    ends = {"format": 4, "version": 20, "name_length": 24, "name": 27, "pointer_size": 31,
            "address_count": 35}
    return whole[:ends[field] - 1]


def refused_after_runs():
    # Long runs, then an identifier code the decoder refuses, then more that it must not write.
    body = bytes.fromhex("11") + b"\x91" * 100 + bytes.fromhex("a2 07 40") + b"\x91" * 20
    body += bytes.fromhex("09") + b"\x91" * 60
    return header(1 + 100 + 1 + 20 + 1 + 60, name=b"refused") + body


def equal_ids():
    # A table whose ids never fall but repeat, with other offsets: id + 0 by the 8-bit code.
    body = bytes.fromhex("77" "e8030000" "00100000")
    for step in range(30):
        body += b"\x91" * (step % 5) + bytes.fromhex("a2 00") + bytes([step + 1])
    return header(1 + sum(step % 5 + 1 for step in range(30)), name=b"equal") + body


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
    "every_type_in_runs.bin": every_type_in_runs(8),
    "every_type_in_runs_pointer_size_12.bin": every_type_in_runs(12),
    "every_type_in_runs_pointer_size_4.bin": every_type_in_runs(4),
    "every_type_after_alternating_runs.bin": every_type_in_runs(8, alternating_lead=True),
    "refused_after_runs.bin": refused_after_runs(),
    "equal_ids.bin": equal_ids(),
    # Ids that wrap past 2^64 inside a run long enough for the bulk path: out of order.
    "ids_wrap_in_a_run.bin": header(101) + bytes.fromhex("00 ebffffffffffffff 0010000000000000")
    + b"\x91" * 100,
    "truncated_in_a_run.bin": every_type_in_runs(8)[:-40],
    **{f"header_ends_in_{field}.bin": header_cut_in(field)
       for field in ("format", "version", "name_length", "name", "pointer_size", "address_count")},
}

if __name__ == "__main__":
    corpus = HERE / "corpus"
    corpus.mkdir(exist_ok=True)
    for name, data in FILES.items():
        (corpus / name).write_bytes(data)
