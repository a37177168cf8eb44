#!/usr/bin/python3
'''The Windows installer as an administrator uses it, under Wine in a fresh prefix: a silent install, what it puts
where, the installed program started from Program Files, an upgrade in place by a rebuild of the same version and
by a newer build, the older one refused over it, and an uninstall that leaves nothing of it.

usage: test_installer.py MSI FOLDER SCREENSHOT_FOLDER [unittest arguments]
  MSI     the installer ./package built
  FOLDER  the program's folder it was built from (build-windows.sh), from which the test builds a newer version
'''

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
sys.path.insert(0, os.path.join(HERE, '..', 'program'))
from test_program import WINE, WINESERVER, Desktop, own_process_namespace, version_strings  # noqa: E402

MSI = None
FOLDER = None
SHOTS = None

UNINSTALL = r'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
DOWNGRADE_TEXT = 'A newer version of Nolvar is already installed.'


def msi_table(msi, table):
    '''The rows of an installer's table, each a list of its columns (the three heading lines left out).'''
    text = subprocess.run(['msiinfo', 'export', msi, table], check=True, stdout=subprocess.PIPE, text=True).stdout
    return [line.split('\t') for line in text.splitlines()[3:]]


def msi_property(msi, name):
    return next((row[1] for row in msi_table(msi, 'Property') if row[0] == name), None)


def newer(version):
    major, minor, patch = (int(part) for part in version.split('.'))
    return '%d.%d.%d' % (major, minor, patch + 1)


def files_under(folder):
    found = set()
    for base, _dirs, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(base, name), folder))
    return found


class InstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='nolvar-msi-')
        cls.desktop = Desktop(cls.work)
        cls.drive = os.path.join(cls.desktop.prefix, 'drive_c')
        cls.installed = os.path.join(cls.drive, 'Program Files', 'Nolvar')
        cls.version = msi_property(MSI, 'ProductVersion')
        cls.vendor = msi_property(MSI, 'Manufacturer')
        build = os.path.join(ROOT, 'packaging', 'windows', 'build-msi.sh')
        # The same version built again with a change, as a rebuild of a later commit makes it: a product of its own
        # (the same files would make the same installer).
        cls.rebuilt_folder = os.path.join(cls.work, 'rebuilt', os.path.basename(FOLDER))
        shutil.copytree(FOLDER, cls.rebuilt_folder, symlinks=True)
        with open(os.path.join(cls.rebuilt_folder, 'licenses', 'README.txt'), 'a', encoding='utf-8') as readme:
            readme.write('\nRebuilt.\n')
        cls.rebuilt_msi = os.path.join(cls.work, 'Nolvar-%s-rebuilt-x64.msi' % cls.version)
        subprocess.run([build, cls.rebuilt_folder, cls.rebuilt_msi], check=True, stdout=subprocess.DEVNULL)
        # A newer version, built the same way from the same files.
        cls.newer_version = newer(cls.version)
        cls.newer_msi = os.path.join(cls.work, 'Nolvar-%s-x64.msi' % cls.newer_version)
        subprocess.run([build, FOLDER, cls.newer_msi, cls.newer_version], check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def msiexec(self, *args):
        '''msiexec with a verbose log; its exit code and the log's text.'''
        log = os.path.join(self.work, 'msiexec.log')
        if os.path.exists(log):
            os.remove(log)
        done = subprocess.run([WINE, 'msiexec', *args, '/qn', '/l*v', self.windows_path(log)], env=self.desktop.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=300, check=False)
        subprocess.run([WINESERVER, '-w'], env=self.desktop.env, check=False, timeout=120)
        text = ''
        if os.path.exists(log):
            with open(log, 'rb') as f:
                raw = f.read()
            text = raw.decode('utf-16-le' if raw[:2] == b'\xff\xfe' else 'latin-1', errors='replace')
        return done.returncode, text

    @staticmethod
    def windows_path(path):
        return 'Z:' + path.replace('/', '\\')

    def reg_query(self, key):
        done = subprocess.run([WINE, 'reg', 'query', key, '/s'], env=self.desktop.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120, check=False)
        return done.returncode, done.stdout.decode('utf-8', errors='replace')

    def entries(self):
        '''Apps & Features entries named Nolvar: {product code: {value: data}}.'''
        _code, text = self.reg_query(UNINSTALL)
        found, current, values = {}, None, {}
        for line in text.splitlines() + ['']:
            if line.startswith('HKEY_'):
                current, values = line.rsplit('\\', 1)[-1], {}
            elif line.strip() and current:
                parts = re.split(r'\s{4}', line.strip(), maxsplit=2)
                if len(parts) == 3:
                    values[parts[0]] = parts[2]
            elif current and values:
                if values.get('DisplayName') == 'Nolvar':
                    found[current] = values
                current = None
        return found

    def shortcuts(self):
        found = []
        for base, _dirs, names in os.walk(self.drive):
            found += [os.path.join(base, name) for name in names if name.lower() == 'nolvar.lnk']
        return found

    def test_install_upgrade_refused_downgrade_and_uninstall(self):
        # 1. A silent install puts exactly the zip's files into Program Files, the licences among them.
        code, log = self.msiexec('/i', self.windows_path(MSI))
        self.assertEqual(code, 0, log[-2000:])
        self.assertEqual(files_under(self.installed), files_under(FOLDER))
        self.assertIn(os.path.join('licenses', 'README.txt'), files_under(self.installed))
        # The program as the installer was given it (signed, where the release is).
        with open(os.path.join(self.installed, 'Nolvar.exe'), 'rb') as installed, \
                open(os.path.join(FOLDER, 'Nolvar.exe'), 'rb') as given:
            self.assertTrue(installed.read() == given.read(), 'the installed Nolvar.exe is not the one packed')
        # The installed program names itself by its file's name, as AppLocker and WDAC rules read it.
        self.assertEqual(version_strings(os.path.join(self.installed, 'Nolvar.exe')).get('OriginalFilename'),
                         'Nolvar.exe')

        # The Start-menu entry "Nolvar" starts the installed program.
        shortcuts = self.shortcuts()
        self.assertEqual(len(shortcuts), 1, shortcuts)
        self.assertIn('Start Menu', shortcuts[0])
        with open(shortcuts[0], 'rb') as f:
            link = f.read()
        target = 'C:\\Program Files\\Nolvar\\Nolvar.exe'
        self.assertTrue(target.encode('latin-1') in link or target.encode('utf-16-le') in link, link[:400])

        # Apps & Features: one entry, with the name, version and publisher, the icon, and removal only.
        entries = self.entries()
        self.assertEqual(len(entries), 1, entries)
        product, values = next(iter(entries.items()))
        self.assertEqual(values.get('DisplayVersion'), self.version)
        self.assertEqual(values.get('Publisher'), self.vendor)
        self.assertEqual(values.get('NoModify'), '0x1')
        self.assertEqual(msi_property(MSI, 'ARPPRODUCTICON'), 'nolvar.ico')
        self.assertTrue(os.path.isfile(os.path.join(self.drive, 'windows', 'Installer', product, 'nolvar.ico')))

        # 2. The installed program starts from Program Files and shows its window.
        program = subprocess.Popen([WINE, target], cwd=self.work, env=self.desktop.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = self.desktop.window('Kestrova', timeout=60)
            time.sleep(1.5)  # its clock drawn
            os.makedirs(SHOTS, exist_ok=True)
            self.desktop.grab(window, os.path.join(SHOTS, 'windows-installed-window.png'))
        finally:
            program.terminate()
            program.wait(timeout=30)
            subprocess.run([WINESERVER, '-k'], env=self.desktop.env, check=False)

        # 3. The same version rebuilt with a change replaces it in place: one entry, the rebuild's, with its files.
        self.assertNotEqual(msi_property(self.rebuilt_msi, 'ProductCode'), msi_property(MSI, 'ProductCode'))
        code, log = self.msiexec('/i', self.windows_path(self.rebuilt_msi))
        self.assertEqual(code, 0, log[-2000:])
        entries = self.entries()
        self.assertEqual(list(entries), [msi_property(self.rebuilt_msi, 'ProductCode')])
        self.assertEqual([values.get('DisplayVersion') for values in entries.values()], [self.version])
        self.assertEqual(files_under(self.installed), files_under(FOLDER))
        with open(os.path.join(self.installed, 'licenses', 'README.txt'), encoding='utf-8') as readme:
            self.assertTrue(readme.read().endswith('Rebuilt.\n'), 'the rebuild did not replace the files')
        self.assertEqual(len(self.shortcuts()), 1)

        # 4. A newer version replaces it in place: one entry, at the new version.
        code, log = self.msiexec('/i', self.windows_path(self.newer_msi))
        self.assertEqual(code, 0, log[-2000:])
        entries = self.entries()
        self.assertEqual([values.get('DisplayVersion') for values in entries.values()], [self.newer_version])
        self.assertEqual(files_under(self.installed), files_under(FOLDER))
        self.assertEqual(len(self.shortcuts()), 1)

        # 5. The older one is refused over it, saying why, and changes nothing. Wine's installer service does not
        # write the refusal's text into its log: the condition and its text are read from the installer, the
        # refusal from the exit code (1603, a fatal error; Wine's exit status keeps its low byte) and the log.
        refusals = [row[1] for row in msi_table(MSI, 'LaunchCondition') if row[0] == 'NOT WIX_DOWNGRADE_DETECTED']
        self.assertEqual(len(refusals), 1)
        self.assertTrue(refusals[0].startswith(DOWNGRADE_TEXT), refusals)
        code, log = self.msiexec('/i', self.windows_path(MSI))
        self.assertEqual(code & 0xff, 1603 & 0xff, log[-2000:])
        self.assertIn('WIX_DOWNGRADE_DETECTED = ', log)
        self.assertEqual([values.get('DisplayVersion') for values in self.entries().values()], [self.newer_version])

        # 6. Uninstalling leaves no file, folder, shortcut or key of it.
        code, log = self.msiexec('/x', self.windows_path(self.newer_msi))
        self.assertEqual(code, 0, log[-2000:])
        self.assertFalse(os.path.exists(self.installed))
        self.assertEqual(self.shortcuts(), [])
        self.assertEqual(self.entries(), {})
        self.assertNotEqual(self.reg_query(r'HKLM\Software\Nolvar')[0], 0, 'HKLM\\Software\\Nolvar is still there')


if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    own_process_namespace()
    for tool in ('Xvfb', 'xdotool', 'import', 'msiinfo', 'wixl', WINE):
        if not shutil.which(tool):
            sys.exit('Missing: ' + tool)
    MSI = os.path.abspath(sys.argv[1])
    FOLDER = os.path.abspath(sys.argv[2])
    SHOTS = os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
