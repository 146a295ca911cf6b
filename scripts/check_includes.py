#!/usr/bin/env python3
"""Checks that includes point the way the layers do: every project include names its folder
from the repository top, and a folder includes only the folders beneath it. Prints each include
in the wrong direction and fails when there is one."""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# What each folder may include besides itself (prefixes of include paths).
PLATFORM = ("platform/",)
ALLOWED = {
    "plugin/protocol/": (),
    "plugin/link/": ("plugin/protocol/",) + PLATFORM,
    "plugin/exchange/": ("plugin/protocol/",) + PLATFORM,
    "plugin/parameters/": ("plugin/protocol/",) + PLATFORM,
    "plugin/render/": ("plugin/protocol/", "plugin/link/", "plugin/exchange/",
                       "plugin/parameters/") + PLATFORM,
    "plugin/editor/": ("plugin/protocol/", "plugin/link/", "plugin/parameters/") + PLATFORM,
    "plugin/describe/": ("plugin/",) + PLATFORM,
    "platform/": PLATFORM,
    "host/audio/": PLATFORM + ("plugin/protocol/",),
    "host/cli/": ("host/audio/",) + PLATFORM + ("plugin/protocol/",),
    "host/output/": ("host/audio/", "host/cli/") + PLATFORM + ("plugin/protocol/",),
    "host/driver/": ("host/audio/", "host/cli/", "host/output/") + PLATFORM
                    + ("plugin/protocol/",),
    "host/editor/": ("host/audio/", "host/cli/", "host/output/", "host/driver/") + PLATFORM
                    + ("plugin/protocol/",),
    "host/render/": ("host/audio/", "host/cli/", "host/output/", "host/driver/",
                     "host/editor/") + PLATFORM + ("plugin/protocol/",),
    "host/validate/": ("host/", "companion/") + PLATFORM + ("plugin/protocol/",),
    "host/": ("host/",) + PLATFORM + ("plugin/protocol/",),
    "companion/": PLATFORM + ("plugin/protocol/",),
    "launcher/": PLATFORM,
}
PROJECT = ("plugin/", "platform/", "host/", "companion/", "launcher/", "tests/", "bench/",
           "fuzz/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def rule_for(path):
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if path.startswith(folder):
            return folder
    return None


def main():
    files = subprocess.run(["git", "ls-files", "*.c", "*.cpp", "*.h"], cwd=ROOT, check=True,
                           capture_output=True, text=True).stdout.split()
    wrong = []
    for name in files:
        folder = rule_for(name)
        own = name.rsplit("/", 1)[0] + "/"
        text = (ROOT / name).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if "/" not in target or not target.startswith(PROJECT):
                if "/" not in target and not target.endswith(".rc"):
                    wrong.append(f"{name}:{number}: {target} does not name its folder")
                continue
            if folder is None or target.startswith(own):
                continue
            if not target.startswith(ALLOWED[folder]):
                wrong.append(f"{name}:{number}: {folder} includes {target}")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
