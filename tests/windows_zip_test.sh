#!/bin/sh
# The archive a Windows user downloads: vantrelo.exe as built, the README and
# the licence as text with CR LF line ends, and nothing else.
# Arguments: the zip, the program, the source directory.
set -eu
python3 - "$@" <<'PYTHON'
import sys, zipfile
zip_path, program, source = sys.argv[1:4]
with zipfile.ZipFile(zip_path) as archive:
    names = sorted(archive.namelist())
    if names != ["LICENSE.txt", "README.txt", "vantrelo.exe"]:
        sys.exit(f"the archive holds {names}")
    if archive.read("vantrelo.exe") != open(program, "rb").read():
        sys.exit("the archive's vantrelo.exe is not the program built")
    for name, text in (("README.txt", "README.md"), ("LICENSE.txt", "LICENSE")):
        data = archive.read(name)
        lines = data.split(b"\n")
        if lines[-1] != b"" or any(not line.endswith(b"\r") for line in lines[:-1]):
            sys.exit(f"{name} has a line end that is not CR LF")
        if data.replace(b"\r\n", b"\n") != open(f"{source}/{text}", "rb").read():
            sys.exit(f"{name} is not {text}")
print("the archive: 3 files, CR LF line ends: 1 passed, 0 failed")
PYTHON
