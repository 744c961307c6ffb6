"""A server that speaks the link protocol of docs/protocol.md with code of its own.

It sends message 001 in every magic and expects each back. Then it answers the program's request for
the time with a clock that is an hour ahead, and prints the magics that the program used.
"""
import ctypes
import os
import random
import socket
import struct
import sys
import time
import zlib

import lz4.block

gcrypt = ctypes.CDLL("libgcrypt.so.20")
gcrypt.gcry_check_version(None)


def idea_cbc(operation, key, data):
    idea, cbc = 1, 3
    handle = ctypes.c_void_p()
    buffer = ctypes.create_string_buffer(data, len(data))
    assert gcrypt.gcry_cipher_open(ctypes.byref(handle), idea, cbc, 0) == 0
    assert gcrypt.gcry_cipher_setkey(handle, key, ctypes.c_size_t(16)) == 0
    assert gcrypt.gcry_cipher_setiv(handle, key, ctypes.c_size_t(8)) == 0
    assert operation(handle, buffer, ctypes.c_size_t(len(data)), None, ctypes.c_size_t(0)) == 0
    gcrypt.gcry_cipher_close(handle)
    return buffer.raw


def seal(data):
    key = os.urandom(16)
    cipher = idea_cbc(gcrypt.gcry_cipher_encrypt, key, data + bytes(-len(data) % 8))
    return struct.pack("<H", len(data)) + key + key[2:4] + cipher


def unseal(body):
    length, key, check = struct.unpack_from("<H16s2s", body)
    assert check == key[2:4]
    return idea_cbc(gcrypt.gcry_cipher_decrypt, key, body[20:])[:length]


class Bsd:
    """RFC 1977 with 12-bit codes."""

    def __init__(self):
        self.strings = [bytes([byte]) for byte in range(256)] + [None]
        self.codes = {string: code for code, string in enumerate(self.strings)}
        self.plain = self.coded = self.ratio = 0
        self.checkpoint = 10000

    def width(self, pending):
        return min(max((len(self.strings) - 1 + pending).bit_length(), 9), 12)

    def add(self, string):
        if len(self.strings) < 4096:
            self.codes[string] = len(self.strings)
            self.strings.append(string)

    def ratio_fell(self, plain, coded):
        self.plain += plain
        self.coded += coded
        if self.plain < self.checkpoint:
            return False
        self.checkpoint = self.plain + 10000
        if len(self.strings) < 4096:
            return False
        ratio = self.plain * 256 // self.coded
        if ratio < max(self.ratio, 256):
            self.__init__()
            return True
        self.ratio = ratio
        return False

    def compress(self, packet):
        bits, current = "", packet[:1]
        for byte in packet[1:]:
            longer = current + bytes([byte])
            if longer not in self.codes:
                bits += format(self.codes[current], f"0{self.width(0 if bits else 1)}b")
                self.add(longer)
                longer = longer[-1:]
            current = longer
        bits += format(self.codes[current], f"0{self.width(0 if bits else 1)}b")
        if self.ratio_fell(len(packet), (len(bits) + 7) // 8):
            bits += format(256, "012b")
        bits += "1" * (-len(bits) % 8)
        return int(bits, 2).to_bytes(len(bits) // 8, "big")

    def decompress(self, body):
        bits = format(int.from_bytes(body, "big"), f"0{len(body) * 8}b")
        packet, previous = b"", None
        while len(bits) >= self.width(1):
            code, bits = int(bits[: self.width(1)], 2), bits[self.width(1) :]
            if code == 256:
                self.__init__()
                return packet
            string = self.strings[code] if code < len(self.strings) else previous + previous[:1]
            if previous:
                self.add(previous + string[:1])
            packet, previous = packet + string, string
        self.ratio_fell(len(packet), len(body))
        return packet


def suppress_zeros(packet):
    padded = packet + bytes(-len(packet) % 8)
    words = [padded[at : at + 8] for at in range(0, len(padded), 8)]
    masks = [0] * 4
    for index, word in enumerate(words):
        masks[index // 64] |= any(word) << index % 64
    return struct.pack("<Q", len(packet)) + struct.pack(">4Q", *masks) + b"".join(filter(any, words))


def restore_zeros(body):
    masks = struct.unpack_from(">4Q", body, 8)
    stored = iter(body[at : at + 8] for at in range(40, len(body), 8))
    words = [next(stored) if masks[i // 64] >> i % 64 & 1 else bytes(8) for i in range(256)]
    return b"".join(words)[: struct.unpack_from("<H", body)[0]]


def crc(packet):
    return struct.pack("<I", zlib.crc32(packet) ^ 0xFFFFFFFF)


class Link:
    def __init__(self, connection):
        self.connection, self.input = connection, connection.makefile("rb")
        self.bsd_out, self.bsd_in = Bsd(), Bsd()
        self.deflater, self.inflater = zlib.compressobj(1), zlib.decompressobj()
        self.history = b""
        self.magics = set()

    def send(self, magic, body):
        packet = struct.pack("<4H4s2H", 1, 16 + len(body), 100, 60, b"ME00", 0, len(body)) + body
        coded = packet
        if magic[2] in "BN":
            codes = self.bsd_out.compress(packet)
            coded = codes if magic[2] == "B" else packet
        elif magic[2] == "R":
            coded = suppress_zeros(packet)
        elif magic[2] == "L":
            coded = crc(packet) + lz4.block.compress(packet, store_size=False)
        elif magic[2] == "Z":
            coded = self.deflater.compress(packet) + self.deflater.flush(zlib.Z_PARTIAL_FLUSH)
        if magic[3] == "E":
            coded = seal(coded)
        self.connection.sendall(magic.encode() + struct.pack("<H", len(coded)) + coded)

    def receive(self):
        length = 0
        while length == 0:
            magic, length = struct.unpack("<4sH", self.input.read(6))
        magic, packet = magic.decode(), self.input.read(length)
        self.magics.add(magic)
        if magic[3] == "E":
            packet = unseal(packet)
        if magic[2] == "B":
            packet = self.bsd_in.decompress(packet)
        elif magic[2] == "N":
            self.bsd_in.compress(packet)
        elif magic[2] == "R":
            packet = restore_zeros(packet)
        elif magic[2] == "L":
            stated, packet = packet[:4], lz4.block.decompress(packet[4:], 5000, dict=self.history)
            assert stated == crc(packet)
            self.history = (self.history + packet)[-65536:]
        elif magic[2] == "Z":
            packet = self.inflater.decompress(packet)
        return packet[16:]


def exchange_messages(link):
    generator = random.Random(1)
    # A peer that has sealed may not send "QXCP" again.
    for magic in "QXCP QXBC QXNC QXRC QXLZ QXZB QXCE QXBE QXNE QXRE".split():
        for index in range(40):
            data = generator.randbytes(600) if index % 20 > 11 else b"precio %d" % index * 9
            body = b"001" + data.ljust(600, b"\0") + b"]" + struct.pack("<H", 603)
            link.send(magic, body)
            assert link.receive() == body, (magic, index)


def answer_time(link, request):
    answer = bytearray(request)
    struct.pack_into("<H", answer, 97, 20)
    for slot in (3, 4):
        for offset, value in ((99, int(time.time()) + 3600), (123, 0), (147, 1000)):
            struct.pack_into("<I", answer, offset + 4 * slot, value)
    link.send("QXCE", bytes(answer))


def main():
    listener = socket.create_server(("127.0.0.1", int(sys.argv[1])))
    print("listening", flush=True)
    link = Link(listener.accept()[0])
    request = link.receive()
    assert request[:3] == b"869" and request[97:99] == b"\x0c\0"
    exchange_messages(link)
    answer_time(link, request)
    link.input.read()
    print(*sorted(link.magics))


main()
