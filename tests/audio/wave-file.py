#!/usr/bin/env python3
"""A peer's view of the host sound card's WAV files, through python3's own wave module.

  wave-file.py read FILE            prints: channels rate width frames rmsL rmsR (dBFS)
  wave-file.py write FILE WIDTH N   writes N stereo frames of WIDTH bytes (2 or 3): frame i
                                    holds (i * 1021) % 65536 - 32768 scaled to the width on the
                                    left and its negation on the right
"""
import array
import math
import sys
import wave


def read(path):
    with wave.open(path, "rb") as w:
        width = w.getsampwidth()
        frames = w.getnframes()
        data = w.readframes(frames)
        channels = w.getnchannels()
        rate = w.getframerate()
    if width != 4:
        raise SystemExit("expected 32-bit samples, got %d bytes" % width)
    samples = array.array("i")
    samples.frombytes(data)
    if sys.byteorder != "little":
        samples.byteswap()

    def dbfs(values):
        if not values:
            return -999.0
        mean = sum(float(v) * v for v in values) / len(values)
        return 20 * math.log10(max(math.sqrt(mean) / 2**31, 1e-15))

    print("%d %d %d %d %.2f %.2f" % (channels, rate, width, len(samples) // channels,
                                     dbfs(samples[0::2]), dbfs(samples[1::2])))


def write(path, width, frames):
    out = bytearray()
    for i in range(frames):
        left = ((i * 1021) % 65536 - 32768) << (8 * (width - 2))
        for value in (left, -left - 1):
            out += (value & (1 << 8 * width) - 1).to_bytes(width, "little")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(width)
        w.setframerate(44100)
        w.writeframes(bytes(out))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "read":
        read(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        raise SystemExit(__doc__)
