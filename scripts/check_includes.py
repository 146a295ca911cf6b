#!/usr/bin/env python3
"""Checks that includes point the way the layers do. The layers are drawn once, by the links
between the project's libraries in the CMakeLists.txt files; this script reads them from there.

- Every project include names its folder from the repository top.
- A file of a library's folder includes only its own folder and the folders of the libraries
  that library links, directly or through their public links (what its compiler may see). A
  folder with several targets (a library and its program) may include what any of them links.
- The links themselves point one way: no cycle between folders, and platform/ and plugin/
  never link the host, the companion or the launcher.

Prints each fault and fails when there is one. Tests, benchmarks and fuzz targets may include
anything."""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

PROJECT = ("plugin/", "platform/", "host/", "companion/", "launcher/", "tests/", "bench/",
           "fuzz/")
# Folders whose files may include anything of the project; product code never includes them.
FREE = ("tests/", "bench/", "fuzz/")
# Top folders that a folder never links, whatever the CMakeLists.txt files say.
NEVER = {
    "platform/": ("plugin/", "host/", "companion/", "launcher/"),
    "plugin/": ("host/", "companion/", "launcher/"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# The CMake commands that make targets or links, with their arguments (one level of
# parentheses inside, as in generator expressions).
COMMAND = re.compile(r"\b(calvento_add_library|calvento_add_bundle|add_library|add_executable|"
                     r"target_link_libraries|set)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)")
VARIABLE = re.compile(r"\$\{(\w+)\}")


def cmake_commands(path):
    """The target and link commands of one CMakeLists.txt, each ${variable} replaced by every
    value the file sets it to (both branches of an if(WIN32), so the map holds for every
    platform)."""
    text = "\n".join(line.split("#", 1)[0] for line in path.read_text().splitlines())
    values = {}
    commands = []
    for match in COMMAND.finditer(text):
        name, arguments = match.group(1), match.group(2).split()
        if name == "set":
            if arguments:
                values.setdefault(arguments[0], []).extend(arguments[1:])
        else:
            commands.append((name, arguments))

    def expand(tokens, depth=0):
        out = []
        for token in tokens:
            variable = VARIABLE.fullmatch(token)
            if variable and depth < 8:
                out.extend(expand(values.get(variable.group(1), []), depth + 1))
            else:
                out.append(token)
        return out

    return [(name, expand(arguments)) for name, arguments in commands]


class LinkMap:
    """The project's targets, the folder each is made in, and their links (target, public)."""

    def __init__(self):
        self.folder = {}
        self.alias = {}
        self.links = {}
        for path in sorted(ROOT.glob("**/CMakeLists.txt")):
            folder = path.parent.relative_to(ROOT).as_posix() + "/"
            if folder == "./" or not folder.startswith(PROJECT) or folder.startswith(FREE):
                continue
            for name, arguments in cmake_commands(path):
                self.read(folder, name, arguments)

    def read(self, folder, name, arguments):
        target = arguments[0]
        if name == "calvento_add_library":
            self.folder[target] = folder
            self.alias["calvento::" + arguments[1]] = target
            part = None
            for argument in arguments[2:]:
                if argument in ("SOURCES", "PUBLIC_LIBS", "PRIVATE_LIBS"):
                    part = argument
                elif part != "SOURCES":
                    self.link(target, argument, part == "PUBLIC_LIBS")
        elif name in ("add_library", "add_executable", "calvento_add_bundle"):
            if len(arguments) > 2 and arguments[1] == "ALIAS":
                self.alias[target] = arguments[2]
                return
            self.folder.setdefault(target, folder)
            if name == "calvento_add_bundle":
                self.link(target, "calvento_describe", False)
        elif name == "target_link_libraries":
            public = True
            for argument in arguments[1:]:
                if argument in ("PUBLIC", "INTERFACE", "PRIVATE"):
                    public = argument != "PRIVATE"
                else:
                    self.link(target, argument, public)

    def link(self, target, dependency, public):
        self.links.setdefault(target, []).append((dependency, public))

    def project_links(self, target, public_only=False):
        for dependency, public in self.links.get(target, []):
            dependency = self.alias.get(dependency, dependency)
            if dependency in self.folder and (public or not public_only):
                yield dependency

    def reached(self, target):
        """The targets whose headers `target`'s sources see: its links, and theirs public."""
        seen = set()
        waiting = list(self.project_links(target))
        while waiting:
            dependency = waiting.pop()
            if dependency not in seen:
                seen.add(dependency)
                waiting.extend(self.project_links(dependency, public_only=True))
        return seen

    def allowed(self):
        """For each folder with targets, the folders its files may include."""
        allowed = {}
        for target, folder in self.folder.items():
            allowed.setdefault(folder, set()).update(
                self.folder[dependency] for dependency in self.reached(target))
        return allowed


def owner(path, folders):
    """The folder with targets that holds `path` (the deepest one), or None."""
    for folder in sorted(folders, key=len, reverse=True):
        if path.startswith(folder):
            return folder
    return None


def link_faults(allowed):
    faults = []
    for folder, reached in sorted(allowed.items()):
        for top, never in NEVER.items():
            if folder.startswith(top):
                faults += [f"{folder} links {other}" for other in sorted(reached)
                           if other.startswith(never)]
        for other in sorted(reached):
            if other > folder and folder in allowed.get(other, ()):
                faults.append(f"{folder} and {other} link each other")
    return faults


def include_faults(allowed):
    files = subprocess.run(["git", "ls-files", "*.c", "*.cpp", "*.h"], cwd=ROOT, check=True,
                           capture_output=True, text=True).stdout.split()
    faults = []
    for name in files:
        folder = owner(name, allowed)
        own = name.rsplit("/", 1)[0] + "/"
        text = (ROOT / name).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if "/" not in target or not target.startswith(PROJECT):
                if "/" not in target and not target.endswith(".rc"):
                    faults.append(f"{name}:{number}: {target} does not name its folder")
                continue
            if name.startswith(FREE) or target.startswith(own):
                continue
            if target.startswith(FREE):
                faults.append(f"{name}:{number}: product code includes {target}")
                continue
            target_folder = owner(target, allowed)
            if folder is None or target_folder in (None, folder):
                continue
            if target_folder not in allowed[folder]:
                faults.append(f"{name}:{number}: {folder} includes {target} "
                              f"({folder} does not link {target_folder})")
    return faults


def main():
    allowed = LinkMap().allowed()
    faults = link_faults(allowed) + include_faults(allowed)
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
