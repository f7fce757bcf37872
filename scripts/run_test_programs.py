#!/usr/bin/env python3
"""Runs each test program of a build whole, in a shuffled order.

CTest runs every test case in a process of its own, so a test that passes
only in a fresh process (or fails only after another) goes unseen there; here
each program runs all its tests in one process, in an order drawn from a
seed that is printed, so that a failure can be run again as it happened:

    run_test_programs.py BUILD [JOBS] [SEED]

The programs are those CTest knows, each run in the folder CTest runs it in,
headless, JOBS at once (default: one a core); programs that hold a CTest
resource lock run one after another. A program that runs longer than
VELMORA_PROGRAM_TIMEOUT seconds (default 900) fails.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HEADLESS = {"SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "EGL_PLATFORM": "surfaceless",
            "VELMORA_NO_MESSAGEBOX": "1"}


def programs(build):
    """The test programs CTest runs, by path: their folder and resource locks."""
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True, capture_output=True, text=True)
    found = {}
    for test in json.loads(listing.stdout)["tests"]:
        command = test.get("command") or []
        # A test case of a program has a filter naming it alone; the others (a
        # program run under another display or driver, scripts) are not cases.
        if len(command) < 2 or not command[1].startswith("--gtest_filter=") or "*" in command[1]:
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        program = found.setdefault(command[0], {"folder": properties.get("WORKING_DIRECTORY", build), "locks": set()})
        program["locks"].update(properties.get("RESOURCE_LOCK", []))
    return found


def run(path, folder, seed, timeout):
    """Runs one program whole; returns (passed, seconds, output)."""
    env = dict(os.environ, **HEADLESS)
    command = [path, "--gtest_shuffle", f"--gtest_random_seed={seed}"]
    start = time.monotonic()
    with tempfile.TemporaryFile() as output:
        try:
            status = subprocess.run(command, cwd=folder, env=env, stdout=output, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, timeout=timeout).returncode
            ended = f"exit {status}" if status >= 0 else f"signal {-status}"
        except subprocess.TimeoutExpired:
            status, ended = -1, f"still running after {timeout} s"
        output.seek(0)
        text = output.read().decode(errors="replace")
    return status == 0, time.monotonic() - start, f"{ended}\n{text}"


def failure_report(output):
    """How the program ended, then the output of each test that failed, or its last lines if none did."""
    lines = output.splitlines()
    report, test = [lines[0]], None
    for line in lines[1:]:
        if line.startswith("[ RUN      ] "):
            test = [line]
        elif test is not None:
            test.append(line)
            if line.startswith("[       OK ] ") or line.startswith("[  SKIPPED ] "):
                test = None
            elif line.startswith("[  FAILED  ] "):
                report += test
                test = None
    if test is not None:  # the test that was running when the program ended
        report += test[-80:]
    return report if len(report) > 1 else report + lines[-60:]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.randint(1, 99999)
    timeout = int(os.environ.get("VELMORA_PROGRAM_TIMEOUT", "900"))
    found = programs(build)
    if not found:
        sys.exit(f"no test programs in {build}")
    print(f"Each test program whole, shuffled with seed {seed} (run again with: {sys.argv[0]} {sys.argv[1]} "
          f"{jobs} {seed})", flush=True)

    # Programs that share a lock form one chain, run in turn.
    chains = []
    for path in sorted(found):
        chain = next((c for c in chains if c["locks"] & found[path]["locks"]), None)
        if chain is None:
            chain = {"locks": set(), "paths": []}
            chains.append(chain)
        chain["locks"] |= found[path]["locks"]
        chain["paths"].append(path)

    failed = []

    def run_chain(chain):
        for path in chain["paths"]:
            passed, seconds, output = run(path, found[path]["folder"], seed, timeout)
            name = os.path.relpath(path, build)
            print(f"{'passed' if passed else 'FAILED'}: {name} ({seconds:.0f} s)", flush=True)
            if not passed:
                failed.append(name)
                print("\n".join("    " + line for line in failure_report(output)), flush=True)

    start = time.monotonic()
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        # The longest chains first, so that the last to end starts early.
        list(pool.map(run_chain, sorted(chains, key=lambda c: -len(c["paths"]))))
    print(f"{len(found) - len(failed)} of {len(found)} programs passed whole in {time.monotonic() - start:.0f} s"
          f" (seed {seed})")
    if failed:
        print(f"Run one again with: cd <its folder> && {' '.join(f'{k}={v}' for k, v in HEADLESS.items())} "
              f"<program> --gtest_shuffle --gtest_random_seed={seed}")
        sys.exit(1)


if __name__ == "__main__":
    main()
