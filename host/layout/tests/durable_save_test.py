#!/usr/bin/python3
"""A layout save as the kernel sees it: the temporary file is made in the folder opened first,
flushed before the rename, and the folder after it, so that a power loss leaves the old or the new
file whole, never an empty one.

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


def resolved(folder_fd, name):
    """The path a call names: relative to the folder descriptor, or as given."""
    if name.startswith("/") or folder_fd == "AT_FDCWD":
        return name
    return fds.get(int(folder_fd), "?") + "/" + name


for line in lines:
    call = re.match(r"^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
    if not call:
        continue
    name, args, result = call.group(1), call.group(2), int(call.group(3))
    if name == "openat" and result >= 0:
        folder_fd = args.split(",", 1)[0].strip()
        path = resolved(folder_fd, re.search(r'"([^"]*)"', args).group(1))
        fds[result] = path
        if "O_DIRECTORY" in args:
            steps.append(("open-folder", path))
        if "O_CREAT" in args:
            steps.append(("create", path, all(flag in args for flag in ("O_EXCL", "O_NOFOLLOW", "0600"))))
    elif name in ("fsync", "fdatasync") and result == 0:
        steps.append(("sync", fds.get(int(args), "?")))
    elif name.startswith("rename") and result == 0:
        folder_fd = args.split(",")[2].strip() if name != "rename" else "AT_FDCWD"
        steps.append(("rename", resolved(folder_fd, re.findall(r'"([^"]*)"', args)[-1])))
    elif name == "close":
        fds.pop(int(args), None)

temp = next(step[1] for step in steps if step[0] == "sync" and "/window-layouts.json.tmp-" in step[1])
folder = temp.rsplit("/", 1)[0]
expected = [("open-folder", folder), ("create", temp, True), ("sync", temp),
            ("rename", folder + "/window-layouts.json"), ("sync", folder)]
relevant = [step for step in steps if step[1] in (temp, folder, folder + "/window-layouts.json")]
# From the folder's opening that made the file on, up to the folder's flush.
created = relevant.index(("create", temp, True)) if ("create", temp, True) in relevant else 0
seen = relevant[max(0, created - 1):created - 1 + len(expected)]
if seen != expected:
    print("steps seen:", *relevant, sep="\n  ")
    print("steps wanted:", *expected, sep="\n  ")
    sys.exit(1)
print("the save makes its file exclusively in the folder, flushes it, renames it, then flushes the folder")
