#!/usr/bin/python3
"""A layout save as the kernel sees it: the temporary file is flushed before the rename, and the
folder after it, so that a power loss leaves the old or the new file whole, never an empty one.

Runs one save test of the layout test program under strace and reads the system calls in order.
Usage: durable_save_test.py LAYOUT_TEST_PROGRAM
"""
import re
import subprocess
import sys
import tempfile

program = sys.argv[1]
with tempfile.NamedTemporaryFile("r", suffix=".strace") as log:
    subprocess.run(
        ["strace", "-f", "-qq", "-o", log.name, "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2,close",
         program, "--gtest_filter=WindowLayoutSave.RaisesTheSizeToTheSmallestEntry"],
        check=True, stdout=subprocess.DEVNULL)
    lines = log.read().splitlines()

fds = {}  # descriptor -> path it was opened on, while open
steps = []
for line in lines:
    call = re.match(r"^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
    if not call:
        continue
    name, args, result = call.group(1), call.group(2), int(call.group(3))
    if name == "openat" and result >= 0:
        path = re.search(r'"([^"]*)"', args).group(1)
        fds[result] = path
        if "O_DIRECTORY" in args:
            steps.append(("open-folder", path))
    elif name in ("fsync", "fdatasync") and result == 0:
        steps.append(("sync", fds.get(int(args), "?")))
    elif name.startswith("rename") and result == 0:
        steps.append(("rename", re.findall(r'"([^"]*)"', args)[-1]))
    elif name == "close":
        fds.pop(int(args), None)

temp = next(path for kind, path in steps if kind == "sync" and path.endswith("window-layouts.json.tmp"))
folder = temp.rsplit("/", 1)[0]
expected = [("sync", temp), ("rename", folder + "/window-layouts.json"), ("open-folder", folder), ("sync", folder)]
relevant = [step for step in steps if step[1] in (temp, folder, folder + "/window-layouts.json")]
if relevant != expected:
    print("steps seen:", *relevant, sep="\n  ")
    print("steps wanted:", *expected, sep="\n  ")
    sys.exit(1)
print("the save flushes the file, renames it, then flushes the folder")
