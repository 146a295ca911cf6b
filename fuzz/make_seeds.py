#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora: valid inputs of each target's format, with
variations, one file per seed, under OUT/<target>/. Nothing binary is kept in the sources.

Usage: make_seeds.py OUT
"""

import os
import struct
import sys


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def chunk(cid, body, pad=False):
    data = cid + u32(len(body)) + body
    if pad and len(body) % 2:
        data += b"\0"
    return data


def floats(count, scale=0.25):
    return b"".join(struct.pack("<f", scale * ((i * 37) % 11 - 5) / 5.0) for i in range(count))


# interface_wav: a whole processed file; the target expects data[0] % 16 frames, which is
# 2 for both "RIFF" and "riff".
def exchange_file(frames=2, rate=44100, channels=1, bits=32, tag=3, riff=b"RIFF", wave=b"WAVE",
                  fmt=b"fmt ", data=b"data", fmt_extra=0, before_fmt=0, before_data=0,
                  stated_bytes=None, samples=None):
    body = wave
    for i in range(before_fmt):
        body += chunk(b"junk", b"j" * (i % 3 + 1))
    block = channels * bits // 8
    body += chunk(fmt, u16(tag) + u16(channels) + u32(rate) + u32(rate * block) + u16(block) +
                  u16(bits) + b"\0" * fmt_extra)
    for i in range(before_data):
        body += chunk(b"LIST" if i == 0 else b"junk", b"INFOabcd"[: 4 + i % 5])
    sample_bytes = floats(frames * channels) if samples is None else samples
    body += data + u32(len(sample_bytes) if stated_bytes is None else stated_bytes)
    body += sample_bytes
    return riff + u32(len(body)) + body


def interface_wav_seeds():
    yield "plain", exchange_file()
    yield "rate48000", exchange_file(rate=48000)
    yield "lower_case", exchange_file(riff=b"riff", wave=b"wave")
    yield "upper_case", exchange_file(fmt=b"FMT ", data=b"DATA")
    yield "fmt18", exchange_file(fmt_extra=2)
    yield "list_before_data", exchange_file(before_data=1)
    yield "eight_before_data", exchange_file(before_data=8)
    yield "nine_before_fmt", exchange_file(before_fmt=9)
    yield "ten_before_fmt", exchange_file(before_fmt=10)
    yield "tag1", exchange_file(tag=1)
    yield "stereo", exchange_file(channels=2)
    yield "sixteen_bit", exchange_file(bits=16)
    yield "short_data", exchange_file(samples=floats(1))
    yield "long_claim", exchange_file(stated_bytes=0xFFFFFFF8)
    yield "odd_size", exchange_file(stated_bytes=9)
    yield "no_samples", exchange_file(frames=0, samples=b"")
    yield "header_only", exchange_file()[:44]


# wav_reader: a byte choosing the form (0 "RIFF", 1 "RF64", 2 "BW64"), then the chunks after
# the 12-byte head that the target adds.
def wav_chunks(tag=1, channels=1, rate=44100, bits=16, frames=8, extensible=False, extra=b"",
               after=b""):
    block = channels * ((bits + 7) // 8)
    fmt = u16(0xFFFE if extensible else tag) + u16(channels) + u32(rate) + u32(rate * block)
    fmt += u16(block) + u16(bits)
    if extensible:
        guid = u32(tag) + b"\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
        fmt += u16(22) + u16(bits) + u32(0) + guid
    return (b"\x00" + chunk(b"fmt ", fmt) + extra +
            chunk(b"data", bytes((i * 29) % 256 for i in range(frames * block)), pad=True) + after)


def rf64_chunks(form=1, frames=8):
    data = bytes((i * 29) % 256 for i in range(frames * 2))
    ds64 = struct.pack("<QQQI", 0, len(data), frames, 0)
    fmt = u16(1) + u16(1) + u32(48000) + u32(96000) + u16(2) + u16(16)
    return (bytes([form]) + chunk(b"ds64", ds64) + chunk(b"fmt ", fmt) + b"data" +
            u32(0xFFFFFFFF) + data + chunk(b"iXML", b"<x/>"))


def wav_reader_seeds():
    for bits in (8, 16, 24, 32):
        yield "pcm%d" % bits, wav_chunks(bits=bits)
    yield "float32", wav_chunks(tag=3, bits=32)
    yield "float64", wav_chunks(tag=3, bits=64)
    yield "stereo", wav_chunks(channels=2)
    yield "six_channels", wav_chunks(channels=6, bits=24)
    yield "extensible_pcm", wav_chunks(bits=24, extensible=True)
    yield "extensible_float", wav_chunks(tag=3, bits=32, extensible=True)
    yield "list_before_data", wav_chunks(extra=chunk(b"LIST", b"INFOodd", pad=True))
    yield "chunks_after_data", wav_chunks(after=chunk(b"iXML", b"<a/>") + chunk(b"void", b"") * 40)
    yield "odd_frames", wav_chunks(bits=8, frames=7)
    yield "rate_8000", wav_chunks(rate=8000)
    yield "no_frames", wav_chunks(frames=0)
    yield "rf64", rf64_chunks()
    yield "bw64", rf64_chunks(form=2)


# chunk_record: the saved-state record ("elck", 56-byte header, then the value list).
IDS = (["Par%d" % i for i in range(1, 21)] + ["Men%d" % i for i in range(1, 21)] +
       ["chkfr", "minfr", "maxfr", "NTools", "Comm"])


def entry(tag, name, value):
    text = tag + name.encode() + b"\0"
    text += b"\0" * (-len(text) % 4)
    if tag == b"d_":
        return text + struct.pack(">d", value)
    if tag in (b"f_",):
        return text + struct.pack(">f", value)
    if tag == b"l_":
        return text + struct.pack(">i", int(value))
    if tag == b"s_":
        return text + struct.pack(">h", int(value)) + b"\0\0"
    raw = str(value).encode() + b"\0"
    return text + raw + b"\0" * (-len(raw) % 4)


def value_list(values, tags=None):
    data = b"\x01\x01\x01\x01"
    for i, name in enumerate(IDS):
        if name in values:
            data += entry((tags or {}).get(name, b"d_"), name, values[name])
    return data


def record(data, size=None):
    # size, version, 12 bytes the host fills, the id 'elck' in machine order, the name
    header = struct.pack("<ii", len(data) if size is None else size, -1) + b"\0" * 12
    header += b"kcle" + b"Complete Controls State".ljust(32, b"\0")
    return header + data


def chunk_record_seeds():
    defaults = {name: 0.0 for name in IDS}
    defaults.update({"maxfr": 0.5, "NTools": 0.05})
    yield "defaults_record", record(value_list(defaults))
    yield "defaults_data", value_list(defaults)
    tools_on = dict(defaults, **{"Par1": 1.0, "Par7": 1.0, "Men7": 0.12, "chkfr": 1.0})
    yield "tools_on", record(value_list(tools_on))
    yield "out_of_range", record(value_list(dict(defaults, Par2=7.5, Men3=-1.0, minfr=2.0)))
    yield "nan_values", record(value_list(dict(defaults, Par3=float("nan"), maxfr=float("inf"))))
    yield "other_tags", record(value_list(defaults, {"Par1": b"f_", "Men1": b"l_", "Comm": b"s_",
                                                     "NTools": b"r_", "chkfr": b"x_"}))
    yield "missing_entries", record(value_list({"Par1": 1.0, "maxfr": 0.25}))
    yield "no_marker", record(value_list(defaults)[4:])
    yield "size_too_large", record(value_list(defaults), size=100000)
    yield "size_negative", record(value_list(defaults), size=-5)


# companion_request: request texts as the plug-in composes them, and the parameters query.
def process_request(tools, presets, low, high, path):
    return ('{request:"process", tools:[%s], presets: [%s],rangeLow: %d, rangeHigh: %d, '
            'input: "%s"}\n' % (",".join(tools), ",".join(presets), low, high, path)).encode()


def companion_request_seeds():
    yield "parameters", b'{request:"parameters"}'
    yield "process_one", process_request(["true"], ["0"], 0, 24000,
                                         "/home/me/Calvento DX/Calvento_interface_0.wav")
    yield "process_windows", process_request(
        ["false", "true", "true"], ["0", "4", "19"], 20, 20000,
        "C:\\\\Users\\\\me\\\\Calvento DX\\\\Calvento_interface_3.wav")
    yield "process_twenty", process_request(["true"] * 20, [str(i) for i in range(20)], 100,
                                            96000, "/home/me/Calvento DX/Calvento_interface_63.wav")
    yield "escaped_quote", process_request(["true"], ["1"], 0, 1,
                                           '/home/me/Calvento DX/a\\"b.wav')
    yield "outside_folder", process_request(["true"], ["0"], 0, 24000, "/etc/passwd")
    yield "dot_dot", process_request(["true"], ["0"], 0, 24000,
                                     "/home/me/Calvento DX/../x.wav")
    yield "empty", b""


def capabilities_answer(tools, presets, version="2.1", range_max="20000"):
    groups = ",".join("[" + ",".join('"%s"' % p for p in group) + "]" for group in presets)
    return ('{"version":"%s","tools":[%s],"presets":[%s],"rangeMax":%s}'
            % (version, ",".join('"%s"' % t for t in tools), groups, range_max)).encode()


def capabilities_answer_seeds():
    yield "example", capabilities_answer(["A", "B"], [["a1", "a2"], ["b1"]])
    yield "reference", capabilities_answer(
        ["DC removal", "Gain", "Polarity"], [["Subtract mean", "High-pass 5 Hz"], [],
                                             ["Invert"]], "1.0", "96000")
    yield "keys_reordered", (b'{"rangeMax":96000.5,"presets":[["x"]],"tools":["T"],'
                             b'"version":"9"}')
    yield "twenty_tools", capabilities_answer(["T%d" % i for i in range(20)],
                                              [["p%d" % k for k in range(5)]] * 20)
    yield "long_names", capabilities_answer(["N" * 120], [["P" * 120] * 3], "V" * 25)
    yield "no_range", b'{"version":"1","tools":["A"],"presets":[["a"]]}'
    yield "empty", b""


SEEDS = {
    "interface_wav": interface_wav_seeds,
    "wav_reader": wav_reader_seeds,
    "chunk_record": chunk_record_seeds,
    "companion_request": companion_request_seeds,
    "capabilities_answer": capabilities_answer_seeds,
    # The companion reads the same exchange files the plug-in writes.
    "companion_exchange": interface_wav_seeds,
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for target, seeds in SEEDS.items():
        folder = os.path.join(sys.argv[1], target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
