#!/usr/bin/python3
"""The export queue from its record table alone, without the run-time's code.

  queue_peer.py produce RUNTIME_DIR RECORDS.json BRIDGE [NAME=VALUE...]
      writes a chain of blocks, one for each list of records, runs the bridge on it with those
      settings, and prints what the bridge wrote back
  queue_peer.py read OUTPUT.json
      as a bridge: reads the chain that XL_NMAP names in KIV_RUNTIME_DIR, answers every record, and
      writes what it read

A record is [code, row, column, address, payload, item, value]; a payload of a format item is the
item's argument. Records of code 28 are made by `produce` itself, at the end of each of its lists.
"""

import fcntl
import json
import mmap
import os
import struct
import subprocess
import sys
import time

BLOCK_SIZE = 262144
NEXT_BLOCK = 28
END = 25
FORMATS = (22, 23, 24, 29)
ITEM_SIZE = 40
STOP = 424


def block_path(runtime, name):
    """The file of a named block: FNV-1a of its name, in hexadecimal."""
    value = 0xCBF29CE484222325
    for byte in name.encode("cp1252"):
        value = ((value ^ byte) * 0x100000001B3) % (1 << 64)
    return os.path.join(runtime, "%016x.block" % value)


def join(descriptor):
    """The open-file lock that says the block is in use."""
    lock = struct.pack("hhqqi4x", fcntl.F_RDLCK, 0, 0, 0, 0)
    fcntl.fcntl(descriptor, fcntl.F_OFD_SETLKW, lock)


def open_block(path, create):
    flags = os.O_RDWR | (os.O_CREAT | os.O_EXCL if create else 0)
    descriptor = os.open(path, flags, 0o600)
    if create:
        os.posix_fallocate(descriptor, 0, BLOCK_SIZE)
    join(descriptor)
    return descriptor, mmap.mmap(descriptor, BLOCK_SIZE)


def encode(record):
    code, row, column, address, payload, item, value = record
    payload = payload.encode("cp1252")
    if code in FORMATS:
        payload = payload.ljust(ITEM_SIZE, b"\0")
    head = struct.pack("<iiiiiiii", 61 + len(payload), code, 0, item, value,
                       1 if ":" not in address else 0, row, column)
    body = head.ljust(40, b"\0") + address.encode("ascii").ljust(20, b"\0") + payload + b"\0"
    return body


def produce(runtime, lists, bridge, settings):
    names = ["PY%s%s" % (chr(65 + os.getpid() % 26), chr(65 + n)) for n in range(len(lists))]
    blocks = [open_block(block_path(runtime, name), True) for name in names]
    sequence = 0
    offsets = []
    for number, (records, (_, memory)) in enumerate(zip(lists, blocks)):
        if number + 1 < len(lists):
            records = records + [[NEXT_BLOCK, 0, 0, "", names[number + 1], 0, 0]]
        at = 0
        for record in records:
            sequence += 1
            body = encode(record)
            memory[at:at + len(body)] = body
            # The sequence word goes last: a reader takes the record only once it is there.
            memory[at + 8:at + 12] = struct.pack("<i", sequence)
            offsets.append((number, at))
            at += len(body)
    environment = dict(os.environ, XL_NMAP=names[0])
    environment.update(setting.split("=", 1) for setting in settings)
    ended = subprocess.run([bridge], env=environment, check=False)
    print(json.dumps({
        "exit": ended.returncode,
        "progress": [struct.unpack_from("<i", memory, 8)[0] for _, memory in blocks],
        "statuses": [struct.unpack_from("<i", blocks[number][1], at + 12)[0]
                     for number, at in offsets],
    }))


def read(output):
    runtime = os.environ["KIV_RUNTIME_DIR"]
    name = os.environ["XL_NMAP"]
    seen = []
    while name:
        descriptor, memory = open_block(block_path(runtime, name), False)
        at, name = 0, None
        while True:
            deadline = time.time() + 20
            while struct.unpack_from("<i", memory, at + 8)[0] == 0:
                if time.time() > deadline:
                    raise SystemExit("no record")
                time.sleep(0.01)
            size, code = struct.unpack_from("<ii", memory, at)
            item, value, single, row, column = struct.unpack_from("<iiiii", memory, at + 12)
            address = memory[at + 40:at + 60].split(b"\0")[0].decode("ascii")
            payload = memory[at + 60:at + size - 1]
            if code not in FORMATS:
                payload = payload.split(b"\0")[0]
            text = payload[:ITEM_SIZE].split(b"\0")[0] if code in FORMATS else payload
            seen.append([code, row, column, address, text.decode("cp1252"), item, value])
            struct.pack_into("<i", memory, at + 12, STOP if code == END else 0)
            # The first record's sequence word counts what has been done.
            struct.pack_into("<i", memory, 8, struct.unpack_from("<i", memory, 8)[0] + 1)
            at += size
            if code == NEXT_BLOCK:
                name = text.decode("cp1252")
            if code in (NEXT_BLOCK, END):
                break
        struct.pack_into("<i", memory, 8, -1)
        memory.close()
        os.close(descriptor)
    with open(output, "w", encoding="utf-8") as out:
        json.dump(seen, out, ensure_ascii=False)


if __name__ == "__main__":
    if sys.argv[1] == "produce":
        with open(sys.argv[3], encoding="utf-8") as lists:
            produce(sys.argv[2], json.load(lists), sys.argv[4], sys.argv[5:])
    else:
        read(sys.argv[2])
