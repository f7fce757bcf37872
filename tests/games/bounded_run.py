#!/usr/bin/env python3
"""Runs a program with limits on its time and memory, for the whole-game
tests of hostile game data:

    bounded_run.py SECONDS MEGABYTES [--signal-at TEXT [--within SECONDS]] [--file-size BYTES]
                   [--address-space MIB] -- PROGRAM ARGS...

Standard output goes to actual.log (appended) and standard error to
stderr.log. The program is killed when it runs past SECONDS; the run fails
then, or when its peak resident memory went beyond MEGABYTES. With
--signal-at it gets one SIGTERM once TEXT shows in what it writes to
actual.log; with --within too, the run fails when the program ends later
than that after the signal. With --file-size no file it writes may grow beyond BYTES (as
"ulimit -f" sets it; a write past it raises SIGXFSZ). With --address-space
the program may map at most MIB MiB ("ulimit -v"). Prints the seconds and
megabytes taken; exits 0 when the run kept within its limits, whatever the
program's exit status (written to exit_status)."""
import os
import resource
import signal
import subprocess
import sys
import time


def main(argv):
    seconds, megabytes = float(argv[1]), float(argv[2])
    rest = argv[3:]
    signal_at = None
    within = None
    file_size = None
    address_space = None
    while rest[:1] in (["--signal-at"], ["--within"], ["--file-size"], ["--address-space"]) and len(rest) > 1:
        if rest[0] == "--signal-at":
            signal_at = rest[1]
        elif rest[0] == "--within":
            within = float(rest[1])
        elif rest[0] == "--address-space":
            address_space = int(rest[1]) << 20
        else:
            file_size = int(rest[1])
        rest = rest[2:]
    if rest[:1] != ["--"]:
        sys.exit("bounded_run: usage: SECONDS MEGABYTES [--signal-at TEXT [--within SECONDS]] "
                 "[--file-size BYTES] [--address-space MIB] -- PROGRAM ARGS...")
    command = rest[1:]
    start = time.monotonic()
    written_before = os.path.getsize("actual.log") if os.path.exists("actual.log") else 0
    with open("actual.log", "ab") as out, open("stderr.log", "ab") as err:
        def limit():
            if file_size is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
            if address_space is not None:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        child = subprocess.Popen(command, stdout=out, stderr=err, preexec_fn=limit)
    signalled = None  # the time of the signal
    seen = written_before  # actual.log is searched from here on
    status = None
    while status is None:
        elapsed = time.monotonic() - start
        if elapsed > seconds:
            child.kill()
            child.wait()
            print("bounded_run: %s still ran after %.0f s" % (command[0], seconds), file=sys.stderr)
            return 1
        waiting = signal_at is not None and signalled is None
        if waiting:
            with open("actual.log", "rb") as log:
                log.seek(seen)
                text = log.read()
            if signal_at.encode() in text:
                child.send_signal(signal.SIGTERM)
                signalled = time.monotonic()
            else:
                # A line cut in two by the read is searched again whole.
                seen += max(0, len(text) - len(signal_at.encode()) + 1)
        # The signal follows its line closely: what the program does right
        # after it may take only a few milliseconds.
        time.sleep(0.001 if waiting else 0.02)
        status = child.poll()
    elapsed = time.monotonic() - start
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0  # kilobytes on Linux
    with open("exit_status", "w") as record:
        record.write("%d\n" % status)
    after = "" if signalled is None else " (%.2f s after the signal)" % (start + elapsed - signalled)
    print("bounded_run: %.2f s%s, %.0f MB peak, exit %d" % (elapsed, after, peak, status))
    if peak > megabytes:
        print("bounded_run: %.0f MB is more than %.0f MB" % (peak, megabytes), file=sys.stderr)
        return 1
    if within is not None and (signalled is None or start + elapsed - signalled > within):
        print("bounded_run: the program did not end within %.1f s of the signal" % within, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
