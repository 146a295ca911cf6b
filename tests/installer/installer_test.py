#!/usr/bin/env python3
"""The Windows installer under Wine, in a fresh Wine prefix of the test's own.

The prefix is made in a temporary folder, booted, and removed at the end with its Wine session.
The companion application is "installed" first, as on a user's machine: the runtime stand-in
as "C:\\Program Files\\Calvento DX\\jre\\bin\\javaw.exe" and a library in its lib folder, and
another vendor's plug-in in the shared AAX plug-in folder (one test takes them away first, as on
a machine that has neither yet). Then the packages are installed and removed silently with
msiexec, and everything is read back from the prefix's files and registry.

Wine is slow to boot a prefix on a busy machine: every step has a generous time limit, and no
step's duration is checked.
"""

import argparse
import filecmp
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ARGS = None

BOOT_TIMEOUT = 1200
MSIEXEC_TIMEOUT = 900
PROGRAM_TIMEOUT = 600
WINE_START_ATTEMPTS = 4
# What Wine says when it did not start a program at all: its loader could not map a program
# or a system library on a loaded machine ("wine: could not load kernel32.dll, status
# c0000135"), or handed the program to start.exe, which gave up.
WINE_NOT_STARTED = re.compile(r"^(wine: could not load |wine: failed to start|preloader: )|"
                              r"ShellExecuteEx failed", re.M)

INSTALL_DIR = r"C:\Program Files\Calvento DX"
PLUGINS_DIR = r"C:\Program Files\Common Files\Avid\Audio\Plug-Ins"
# The shared AAX plug-in folder and the folders above it that the package makes when missing.
AAX_FOLDERS = [r"C:\Program Files\Common Files\Avid", r"C:\Program Files\Common Files\Avid\Audio",
               PLUGINS_DIR]
# Per-machine packages put their shortcuts into the all-users Start menu; Wine's Windows
# Installer puts them into the installing user's.
START_MENU_PROGRAMS = [
    "ProgramData/Microsoft/Windows/Start Menu/Programs",
    "users/*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs",
]
SHORTCUT = "Calvento/Calvento DX.lnk"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
RUNTIME_LINE = '"{install}\\jre\\bin\\javaw.exe" -XX:ErrorFile=NUL -classpath lib\\* ' \
    "com.morvane.calventodx.Main "


def read_shortcut(data):
    """The target path and working folder of a Shell Link (.lnk) file's bytes."""
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C:
        raise ValueError("not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    has_id_list, has_link_info, is_unicode = flags & 0x1, flags & 0x2, flags & 0x80
    pos = header_size
    if has_id_list:
        id_list_size, = struct.unpack_from("<H", data, pos)
        pos += 2 + id_list_size
    target = None
    if has_link_info:
        info_size, info_header_size, info_flags, _, base_offset, _, suffix_offset = \
            struct.unpack_from("<7I", data, pos)
        if info_flags & 0x1:
            if info_header_size >= 0x24:
                base_u, suffix_u = struct.unpack_from("<2I", data, pos + 28)
                target = c_string(data, pos + base_u, True) + c_string(data, pos + suffix_u, True)
            else:
                target = c_string(data, pos + base_offset) + c_string(data, pos + suffix_offset)
        pos += info_size
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative path"), (0x10, "working folder"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count, = struct.unpack_from("<H", data, pos)
            pos += 2
            size = count * (2 if is_unicode else 1)
            raw = data[pos:pos + size]
            # Wine counts the terminating NUL in; Windows does not write one.
            strings[name] = raw.decode("utf-16-le" if is_unicode else "latin-1").rstrip("\0")
            pos += size
    return target, strings.get("working folder"), strings.get("arguments", "")


def c_string(data, offset, wide=False):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    return data[offset:data.index(b"\0", offset)].decode("latin-1")


class WinePrefix:
    """A Wine prefix in a temporary folder with one Wine session kept up until close()."""

    def __init__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="calvento-installer-"))
        self.logs = self.folder / "logs"
        self.logs.mkdir()
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": str(self.folder / "prefix"),
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            # No Mono or Gecko prompts, and no menu entries in the real user's desktop for the
            # shortcuts made in the prefix.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        })
        self.runs = 0
        (self.folder / "prefix").mkdir()
        # One Wine session for all the steps. It ends a minute after its last program, so that
        # it does not outlive a test that was stopped from outside.
        try:
            self.run(["wineserver", "-p60"], PROGRAM_TIMEOUT)
            rc, log = self.run(["wineboot", "--init"], BOOT_TIMEOUT)
            if rc != 0 or not self.drive_c().is_dir():
                raise RuntimeError("the Wine prefix did not boot (exit code %d): %s" % (rc, log))
        except BaseException:
            self.close()
            raise

    def close(self):
        self.run(["wineserver", "-k"], PROGRAM_TIMEOUT)
        self.run(["wineserver", "-w"], PROGRAM_TIMEOUT)
        shutil.rmtree(self.folder, ignore_errors=True)

    def drive_c(self):
        return self.folder / "prefix" / "drive_c"

    def host_path(self, windows_path):
        """The prefix file behind a C: path."""
        drive, _, rest = windows_path.partition(":")
        assert drive.upper() == "C", windows_path
        return self.drive_c().joinpath(*[p for p in rest.split("\\") if p])

    def run(self, command, timeout):
        """Runs a command with the prefix's environment; its exit code and its output (both
        streams). Wine's background processes inherit the standard streams of the program that
        starts a session: they get /dev/null and a log file, never a pipe held open. A Wine
        program that Wine did not start (WINE_NOT_STARTED) is started again, a few times at
        most; one that ran is never run twice."""
        for attempt in range(WINE_START_ATTEMPTS):
            self.runs += 1
            log = self.logs / ("%02d-%s.log" % (self.runs, Path(command[0]).name))
            with open(log, "wb") as out:
                rc = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=timeout).returncode
            output = log.read_text(errors="replace")
            if rc == 0 or not WINE_NOT_STARTED.search(output):
                break
            time.sleep(2 * (attempt + 1))
        return rc, output

    def wine(self, args, timeout=PROGRAM_TIMEOUT):
        """A Windows program of the prefix."""
        return self.run(["wine"] + args, timeout)

    def msiexec(self, action, msi):
        """msiexec with no user interface, and its verbose log for the failure messages."""
        log = self.logs / ("%02d-msiexec-log.txt" % (self.runs + 1))
        rc, output = self.wine(["msiexec", action, windows_path(msi), "/qn", "/l*v",
                                windows_path(log)], MSIEXEC_TIMEOUT)
        details = ""
        if log.exists():
            raw = log.read_bytes()
            details = raw.decode("utf-16" if raw[:2] == b"\xff\xfe" else "latin-1", "replace")
        return rc, output + details[-4000:]

    def registered_products(self):
        """Uninstall entries named Calvento: {key: {value name: data}}."""
        _, output = self.wine(["reg", "query", UNINSTALL_KEY, "/s"])
        entries, key = {}, None
        for line in output.splitlines():
            if line.startswith("HKEY_"):
                key = line.rsplit("\\", 1)[-1]
                entries[key] = {}
            elif key and line.startswith("    "):
                parts = line[4:].split("    ")
                if len(parts) >= 2:
                    entries[key][parts[0]] = parts[2] if len(parts) > 2 else ""
        return {k: v for k, v in entries.items() if v.get("DisplayName") == "Calvento"}

    def key_exists(self, key):
        rc, _ = self.wine(["reg", "query", key])
        return rc == 0

    def snapshot(self):
        """Every file and folder of the prefix's drive C: outside the Windows folder."""
        root = self.drive_c()
        found = set()
        for folder, dirs, files in os.walk(root):
            relative = Path(folder).relative_to(root)
            if relative.parts[:1] == ("windows",):
                dirs[:] = []
                continue
            found.update(str(relative / name) for name in dirs + files)
        return found


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def msi_property(msi, name):
    output = subprocess.run([ARGS.msiinfo, "export", str(msi), "Property"], capture_output=True,
                            text=True, check=True, timeout=PROGRAM_TIMEOUT).stdout
    for line in output.splitlines():
        key, _, value = line.partition("\t")
        if key == name:
            return value
    return None


def tree(root):
    """The files below `root`, by path relative to it."""
    return sorted(str(p.relative_to(root)) for p in Path(root).rglob("*") if p.is_file())


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = WinePrefix()
        try:
            cls.install = cls.prefix.host_path(INSTALL_DIR)
            cls.companion_files = {
                Path("jre/bin/javaw.exe"): Path(ARGS.runtime).read_bytes(),
                Path("lib/calvento-dx.jar"): b"PK\x05\x06" + bytes(18),
            }
            cls.other_plugin = cls.prefix.host_path(PLUGINS_DIR) / "Other.aaxplugin" / \
                "Contents" / "x64" / "Other.aaxplugin"
            cls.place_others()
            cls.before = cls.prefix.snapshot()
        except BaseException:
            cls.prefix.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()

    @classmethod
    def place_others(cls):
        """The companion application's files and another vendor's plug-in."""
        for relative, data in cls.companion_files.items():
            (cls.install / relative).parent.mkdir(parents=True, exist_ok=True)
            (cls.install / relative).write_bytes(data)
        cls.other_plugin.parent.mkdir(parents=True, exist_ok=True)
        cls.other_plugin.write_bytes(b"another vendor's plug-in")

    def setUp(self):
        self.addCleanup(self.remove_what_a_failed_test_left)

    def remove_what_a_failed_test_left(self):
        """A test that stopped half-way leaves its package installed; the next test starts
        from the prefix as it was before any install."""
        for product_code in self.prefix.registered_products():
            self.prefix.wine(["msiexec", "/x", product_code, "/qn"], MSIEXEC_TIMEOUT)

    def run_msiexec(self, action, msi):
        rc, output = self.prefix.msiexec(action, msi)
        self.assertEqual(rc, 0, "msiexec %s %s failed:\n%s" % (action, msi, output))

    def shortcut_files(self):
        return [path for programs in START_MENU_PROGRAMS
                for path in self.prefix.drive_c().glob(programs + "/" + SHORTCUT)]

    def assert_installed(self, version, launcher):
        bundle = self.prefix.host_path(PLUGINS_DIR) / "Calvento.aaxplugin"
        self.assertEqual(tree(bundle), tree(ARGS.bundle))
        for relative in tree(ARGS.bundle):
            self.assertTrue(filecmp.cmp(bundle / relative, Path(ARGS.bundle) / relative, False),
                            relative)
        self.assertTrue(filecmp.cmp(self.install / "launcher.exe", launcher, False))
        products = self.prefix.registered_products()
        self.assertEqual([p["DisplayVersion"] for p in products.values()], [version])
        self.assertEqual(list(products.values())[0]["Publisher"], "Morvane")
        self.assertEqual(len(self.shortcut_files()), 1)
        self.assert_others_untouched()

    def assert_others_untouched(self):
        for relative, data in self.companion_files.items():
            self.assertEqual((self.install / relative).read_bytes(), data, relative)
        self.assertEqual(self.other_plugin.read_bytes(), b"another vendor's plug-in")

    def assert_nothing_of_ours_left(self):
        self.assertEqual(self.prefix.snapshot(), self.before)
        self.assertEqual(self.prefix.registered_products(), {})
        self.assertFalse(self.prefix.key_exists(r"HKLM\Software\Morvane"))
        self.assert_others_untouched()

    def test_package_carries_the_project_version(self):
        self.assertEqual(msi_property(ARGS.msi, "ProductVersion"), ARGS.version)
        self.assertEqual(msi_property(ARGS.msi, "ALLUSERS"), "1")
        # Wine's Windows Installer replaces a launcher.exe in use at once; Windows does it at
        # the next restart, which a silent install must never start by itself.
        self.assertEqual(msi_property(ARGS.msi, "REBOOT"), "ReallySuppress")
        self.assertEqual(msi_property(ARGS.older_msi, "ProductVersion"), ARGS.older_version)
        upgrade_codes = {msi_property(m, "UpgradeCode") for m in (ARGS.msi, ARGS.older_msi,
                                                                   ARGS.rebuilt_msi)}
        self.assertEqual(len(upgrade_codes), 1)
        self.assertNotEqual(msi_property(ARGS.msi, "ProductCode"),
                            msi_property(ARGS.rebuilt_msi, "ProductCode"))

    def test_bare_machine_install_and_uninstall(self):
        """No companion application and no other AAX plug-in yet: uninstall takes the folders
        the package made with it, "Calvento DX" included."""
        shutil.rmtree(self.install)
        shutil.rmtree(self.prefix.host_path(AAX_FOLDERS[0]))
        self.addCleanup(self.place_others)
        before = self.prefix.snapshot()

        self.run_msiexec("/i", ARGS.msi)
        self.assertTrue(filecmp.cmp(self.install / "launcher.exe", ARGS.launcher, False))
        self.assertEqual(len(self.shortcut_files()), 1)

        self.run_msiexec("/x", ARGS.msi)
        after = self.prefix.snapshot()
        self.assertEqual(before - after, set())
        # Windows Installer removes the empty folders it made. Wine's keeps the shared AAX
        # folder and its parents, above the bundle's own folders: only those may stay.
        aax_folders = {str(self.prefix.host_path(f).relative_to(self.prefix.drive_c()))
                       for f in AAX_FOLDERS}
        self.assertLessEqual(after - before, aax_folders)
        self.assertEqual(self.prefix.registered_products(), {})
        self.assertFalse(self.prefix.key_exists(r"HKLM\Software\Morvane"))

    def test_install_start_through_the_shortcut_and_uninstall(self):
        self.run_msiexec("/i", ARGS.msi)
        self.assert_installed(ARGS.version, ARGS.launcher)

        shortcut, = self.shortcut_files()
        target, working_folder, arguments = read_shortcut(shortcut.read_bytes())
        self.assertEqual(target.lower(), (INSTALL_DIR + r"\launcher.exe").lower())
        self.assertEqual(working_folder.rstrip("\\").lower(), INSTALL_DIR.lower())
        self.assertEqual(arguments, "")

        # Started as the Start menu starts it: the shortcut's target in its working folder. The
        # runtime stand-in records its current folder and command line beside itself.
        runtime_folder = self.install / "jre" / "bin"
        rc, output = self.prefix.wine(["start", "/wait", "/d", working_folder, target])
        self.assertEqual(rc, 0, output)
        record = (runtime_folder / "runtime-record.txt").read_text().splitlines()
        self.assertEqual([record[0].lower(), record[1]],
                         [INSTALL_DIR.lower(), RUNTIME_LINE.format(install=record[0])])
        self.assertTrue((runtime_folder / "runtime-ended.txt").exists())
        for name in ("runtime-record.txt", "runtime-ended.txt"):
            (runtime_folder / name).unlink()

        self.run_msiexec("/x", ARGS.msi)
        self.assert_nothing_of_ours_left()

    def test_upgrade_in_place_never_back(self):
        self.run_msiexec("/i", ARGS.older_msi)
        self.assert_installed(ARGS.older_version, ARGS.older_launcher)

        self.run_msiexec("/i", ARGS.msi)
        self.assert_installed(ARGS.version, ARGS.launcher)

        # The older package does not go back over the newer one.
        rc, _ = self.prefix.msiexec("/i", ARGS.older_msi)
        self.assertNotEqual(rc, 0)
        self.assert_installed(ARGS.version, ARGS.launcher)

        # A package of the same version built again replaces it too.
        self.run_msiexec("/i", ARGS.rebuilt_msi)
        self.assert_installed(ARGS.version, ARGS.launcher)
        self.assertEqual(list(self.prefix.registered_products()),
                         [msi_property(ARGS.rebuilt_msi, "ProductCode")])

        self.run_msiexec("/x", ARGS.rebuilt_msi)
        self.assert_nothing_of_ours_left()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("msi", "version", "older-msi", "older-version", "older-launcher",
                 "rebuilt-msi", "bundle", "launcher", "runtime", "msiinfo"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
