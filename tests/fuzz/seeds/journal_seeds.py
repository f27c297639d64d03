#!/usr/bin/env python3
"""Writes the seeds of JournalFuzzer into the folder given: journals of posts
over the table files the target keeps in memory (a .db of 4096 bytes, a .px
of 2048, a .val of 512, each byte i of a file holding seed + 7 i), as the
engine writes them, each behind the target's option byte."""
import os
import struct
import sys
import zlib

FILES = {"labels.db": (4096, 10), "labels.px": (2048, 20), "labels.val": (512, 30)}


def pattern(name):
    size, seed = FILES[name]
    return bytes((seed + 7 * i) & 0xFF for i in range(size))


def piece_starts(offset, length):
    starts, at = [], 0
    while at < length:
        starts.append(at)
        at += 512 - (offset + at) % 512
    return starts


def crcs(offset, data):
    starts = piece_starts(offset, len(data))
    ends = starts[1:] + [len(data)]
    return b"".join(struct.pack("<I", zlib.crc32(data[s:e])) for s, e in zip(starts, ends))


def journal(files, regions):
    """files: names in order; regions: (file index, offset, new bytes)."""
    sizes = {i: [FILES[n][0], FILES[n][0]] for i, n in enumerate(files)}
    for index, offset, new in regions:
        sizes[index][1] = max(sizes[index][1], offset + len(new))
    body = b"PXJRNL03" + struct.pack("<I", len(files))
    for i, name in enumerate(files):
        body += struct.pack("<H", len(name)) + name.encode() + struct.pack("<QQ", *sizes[i])
    count = 0
    for index, offset, new in regions:
        before = sizes[index][0]
        end = offset + len(new)
        if offset < before:
            old_end = min(end, before)
            entry = struct.pack("<BBQI", 1, index, offset, old_end - offset)
            entry += pattern(files[index])[offset:old_end] + crcs(offset, new[: old_end - offset])
            body += entry + struct.pack("<I", zlib.crc32(entry))
            count += 1
        if end > before:
            start = max(offset, before)
            entry = struct.pack("<BBQI", 3, index, start, end - start)
            entry += crcs(start, new[start - offset:])
            body += entry + struct.pack("<I", zlib.crc32(entry))
            count += 1
    return body + b"\x02SEAL" + struct.pack("<II", count, zlib.crc32(body))


def main():
    out = sys.argv[1]
    three = ["labels.db", "labels.px", "labels.val"]
    seeds = {
        "insert": journal(three, [(0, 0, bytes(range(64))), (0, 2048, bytes(2048)),
                                  (0, 4096, bytes(1024)), (1, 0, bytes(1024)),
                                  (2, 500, bytes(100))]),
        "header_only": journal(three, [(0, 0, bytes(88))]),
        "db_only": journal(["labels.db"], [(0, 1000, bytes(3000))]),
    }
    for name, data in seeds.items():
        for option in (0, 1):
            with open(os.path.join(out, f"{name}.{option}.jrnl"), "wb") as f:
                f.write(bytes([option]) + data)


if __name__ == "__main__":
    main()
