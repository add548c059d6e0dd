#!/usr/bin/env python3
"""Disc images whose audio never repeats, and a recording followed through them.

  sound_follow.py image DIR SECONDS...   writes DIR/disc.cue and DIR/disc.bin:
      one track per length given, of pseudo-random 16-bit stereo samples at
      44.1 kHz, whole sectors, no pregap, so the tracks run on into each other.
  sound_follow.py follow BIN RECORDING   follows a recording (raw s16le
      stereo 44.1 kHz, as parec writes it) through the image's audio, and
      prints "key: value" lines: frames heard, blocks followed, skips,
      repeats, gaps of silence inside the play (with where they fell), the
      first and last image frame heard, and frames that match no place.

Noise has no two places alike, so every stretch of the recording names the
one place of the disc it came from: a block that does not go on where the
one before ended is a skip (it goes on later) or a repeat (earlier).

  sound_follow.py record OUT TIMES SOURCE [MS]   records SOURCE (a monitor)
      with parec, asking for MS of latency (10), into OUT until ended by SIGTERM; TIMES gets one line per piece
      read: the monotonic clock in microseconds, and the bytes recorded.
  sound_follow.py first-sound RECORDING TIMES US...   for each moment given
      (monotonic microseconds, as the commands were sent), how many
      milliseconds later the first sound after it was captured.
  sound_follow.py ear BIN RECORDING TIMES US:SECTOR...   for each moment
      and the position the display showed then (sectors from the start of
      the disc), how many milliseconds the display was ahead of what was
      captured at that moment (negative: behind).
"""
import os
import random
import signal
import subprocess
import time
import sys

FRAME = 4                      # bytes of one stereo sample pair
SECTOR = 588                   # sample pairs in one CD sector
BLOCK = SECTOR                 # a block is followed as one piece
NEEDLE = 64 * FRAME            # enough noise to name a single place


def write_image(folder, lengths):
    rng = random.Random(0x5EED)
    cue = ['FILE "disc.bin" BINARY']
    start = 0
    with open(os.path.join(folder, "disc.bin"), "wb") as bin_file:
        for number, seconds in enumerate(lengths, 1):
            sectors = int(float(seconds) * 75)
            # Samples never silent, so silence in a recording is never the disc's.
            data = bytearray(rng.randbytes(sectors * SECTOR * FRAME))
            data[1::2] = bytes(high & 0xBF | 0x40 if high & 0x80 == 0 else high & 0xBF for high in data[1::2])
            bin_file.write(data)
            m, s, f = start // (75 * 60), start // 75 % 60, start % 75
            cue += [f"  TRACK {number:02d} AUDIO", f"    INDEX 01 {m:02d}:{s:02d}:{f:02d}"]
            start += sectors
    with open(os.path.join(folder, "disc.cue"), "w") as cue_file:
        cue_file.write("\n".join(cue) + "\n")


def silent(recording, at):
    return recording[at:at + FRAME] == b"\0" * FRAME


def common_frames(recording, r, image, i, most):
    """How many whole frames from r and i are alike, up to `most`."""
    low, high = 0, most
    while low < high:
        middle = (low + high + 1) // 2
        if recording[r:r + middle * FRAME] == image[i:i + middle * FRAME]:
            low = middle
        else:
            high = middle - 1
    return low


def follow(image, recording):
    r = 0
    end = len(recording) // FRAME * FRAME
    expected = None               # image byte where the recording should go on
    first = last = None
    heard = blocks = unmatched = 0
    skips, repeats, gaps = [], [], []
    silence = 0                   # frames of silence since the last heard one
    while r < end:
        if silent(recording, r):
            silence += 1
            r += FRAME
            continue
        most = min(BLOCK, (end - r) // FRAME)
        if expected is not None:
            alike = common_frames(recording, r, image, expected, most)
            if alike > 0:
                if silence and heard:
                    gaps.append((expected // FRAME, silence))
                silence = 0
                heard += alike
                blocks += 1
                r += alike * FRAME
                expected += alike * FRAME
                last = expected // FRAME - 1
                continue
        needle = recording[r:r + min(NEEDLE, end - r)]
        place = image.find(needle) if len(needle) == NEEDLE else -1
        while place >= 0 and place % FRAME:
            place = image.find(needle, place + 1)
        if place < 0:
            unmatched += 1
            r += FRAME
            continue
        if expected is None:
            first = place // FRAME
        elif place > expected:
            skips.append((expected // FRAME, (place - expected) // FRAME))
        else:
            repeats.append((expected // FRAME, (expected - place) // FRAME))
        expected = place
    frames = len(image) // FRAME
    print(f"recorded frames: {end // FRAME}")
    print(f"image frames: {frames}")
    print(f"heard frames: {heard}")
    print(f"blocks followed: {blocks}")
    print(f"first frame: {first if first is not None else -1}")
    print(f"last frame: {last if last is not None else -1}")
    print(f"unmatched frames: {unmatched}")
    print(f"skips: {len(skips)} " + " ".join(f"{at}+{n}" for at, n in skips))
    print(f"repeats: {len(repeats)} " + " ".join(f"{at}-{n}" for at, n in repeats))
    print(f"gaps: {len(gaps)} " + " ".join(f"{at}:{n}" for at, n in gaps))


def record(out, times, source, latency_ms):
    parec = subprocess.Popen(["parec", "-d", source, "--raw", "--format=s16le", "--channels=2", "--rate=44100",
                              f"--latency-msec={latency_ms}"], stdout=subprocess.PIPE)
    signal.signal(signal.SIGTERM, lambda *_: parec.terminate())
    recorded = 0
    with open(out, "wb") as audio, open(times, "w") as log:
        while True:
            piece = os.read(parec.stdout.fileno(), 1 << 16)
            if not piece:
                break
            now = time.monotonic_ns() // 1000
            audio.write(piece)
            audio.flush()
            recorded += len(piece)
            log.write(f"{now} {recorded}\n")
            log.flush()
    parec.wait()


def first_sound(recording, times, moments):
    """Each piece's last byte was captured when it was read, give or take
    parec's own latency; a frame inside it that many frames earlier."""
    pieces = [tuple(map(int, line.split())) for line in times]
    for moment in moments:
        before = [count for at, count in pieces if at <= moment]
        r = (before[-1] if before else 0) // FRAME * FRAME
        while r < len(recording) and silent(recording, r):
            r += FRAME
        after = [(at, count) for at, count in pieces if count > r]
        if not after:
            print(f"first sound after {moment}: none")
            continue
        at, count = after[0]
        captured = at - (count - r) // FRAME * 1_000_000 // 44100
        print(f"first sound after {moment}: {(captured - moment) / 1000:.1f} ms")


def captured_index(pieces, moment):
    """The byte of the recording captured at a moment."""
    for at, count in pieces:
        if at >= moment:
            return max(0, count - (at - moment) * 44100 // 1_000_000 * FRAME)
    return None


def ear(image, recording, times, pairs):
    pieces = [tuple(map(int, line.split())) for line in times]
    for pair in pairs:
        moment, sector = map(int, pair.split(":"))
        r = captured_index(pieces, moment)
        needle = recording[r:r + NEEDLE] if r is not None else b""
        place = image.find(needle) if len(needle) == NEEDLE and needle.strip(b"\0") else -1
        while place >= 0 and place % FRAME:
            place = image.find(needle, place + 1)
        if place < 0:
            print(f"display ahead at {moment}: unknown")
            continue
        print(f"display ahead at {moment}: {(sector * SECTOR - place // FRAME) * 1000 / 44100:.1f} ms")


def main(argv):
    if len(argv) >= 6 and argv[1] == "ear":
        with open(argv[2], "rb") as image, open(argv[3], "rb") as recording, open(argv[4]) as times:
            ear(image.read(), recording.read(), times.read().splitlines(), argv[5:])
        return 0
    if len(argv) in (5, 6) and argv[1] == "record":
        record(argv[2], argv[3], argv[4], argv[5] if len(argv) == 6 else "10")
        return 0
    if len(argv) >= 5 and argv[1] == "first-sound":
        with open(argv[2], "rb") as recording, open(argv[3]) as times:
            first_sound(recording.read(), times.read().splitlines(), [int(m) for m in argv[4:]])
        return 0
    if len(argv) >= 4 and argv[1] == "image":
        write_image(argv[2], argv[3:])
        return 0
    if len(argv) == 4 and argv[1] == "follow":
        with open(argv[2], "rb") as image, open(argv[3], "rb") as recording:
            follow(image.read(), recording.read())
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
