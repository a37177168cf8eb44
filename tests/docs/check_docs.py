#!/usr/bin/python3
'''Checks the documentation against the tree: every relative link in README.md and docs/*.md reaches a file that
exists, and a heading of it where the link names one; every path of the tree a page names in backticks exists; and
the README's "What it is" says what packaging/linux/about.txt says (the manual page and the AppStream description
are made from that file). Prints each fault and exits 1 when there is one.

usage: check_docs.py ROOT          check the tree at ROOT
       check_docs.py --self-test   show that each kind of fault is found, on a tree made for it
'''

import glob
import os
import re
import sys
import tempfile
import unittest

LINK = re.compile(r'!?\[([^\]]*)\]\(([^)\s]+)\)')
CODE = re.compile(r'`([^`\n]+)`')
FENCE = re.compile(r'^```.*?^```', re.S | re.M)


def slug(heading):
    '''The anchor a Markdown host gives a heading: lower case, punctuation dropped, blanks as hyphens.'''
    text = re.sub(r'[^\w\- ]', '', heading.strip().lower())
    return text.replace(' ', '-')


def anchors(path):
    with open(path, encoding='utf-8') as f:
        text = FENCE.sub('', f.read())
    return {slug(m.group(1)) for m in re.finditer(r'^#{1,6} (.+)$', text, re.M)}


def pages(root):
    return [os.path.join(root, 'README.md')] + sorted(glob.glob(os.path.join(root, 'docs', '*.md')))


def top_level(root):
    '''The tree's own top-level names: a backticked path that starts with one of them is a path of the tree.'''
    return {name for name in os.listdir(root) if not name.startswith('.') and name != 'build'}


def tree_path_exists(root, path):
    '''Whether `path` names something of the tree: a file or folder, a file of it without its extension (as
    `system/linux/WallClockAlarm` names the .h and .cpp), or the files a pattern matches.'''
    full = os.path.join(root, path.rstrip('/'))
    if any(c in path for c in '*?['):
        return bool(glob.glob(full))
    return os.path.exists(full) or bool(glob.glob(glob.escape(full) + '.*'))


def faults(root):
    found = []
    names = top_level(root)
    for page in pages(root):
        if not os.path.exists(page):
            continue
        where = os.path.relpath(page, root)
        with open(page, encoding='utf-8') as f:
            text = f.read()
        for match in LINK.finditer(text):
            target = match.group(2)
            if re.match(r'^[a-z][a-z0-9+.-]*:', target):
                continue  # a URL or mailto:
            path, _, anchor = target.partition('#')
            linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(linked):
                found.append('%s: the link to %s reaches no file' % (where, target))
            elif anchor and linked.endswith('.md') and anchor not in anchors(linked):
                found.append('%s: the link to %s reaches no heading of %s' % (where, target,
                                                                             os.path.relpath(linked, root)))
        for match in CODE.finditer(FENCE.sub('', text)):
            token = match.group(1).strip()
            if ' ' in token or token.startswith(('/', '~', '$', '-')):
                continue
            path = token[2:] if token.startswith('./') else token
            first = path.split('/')[0]
            if first not in names or path == first and '/' not in token and not token.startswith('./'):
                continue
            if not tree_path_exists(root, path):
                found.append('%s: `%s` names nothing of the tree' % (where, token))
    found += about_faults(root)
    return found


def words(text):
    return ' '.join(text.split())


def about_faults(root):
    about = os.path.join(root, 'packaging', 'linux', 'about.txt')
    readme = os.path.join(root, 'README.md')
    if not os.path.exists(about) or not os.path.exists(readme):
        return []
    with open(readme, encoding='utf-8') as f:
        match = re.search(r'^## What it is\n(.*?)(?=^## |^!\[|\Z)', f.read(), re.S | re.M)
    with open(about, encoding='utf-8') as f:
        wording = f.read()
    if not match or words(wording) not in words(match.group(1)):
        return ['README.md: "What it is" does not say what packaging/linux/about.txt says']
    return []


class SelfTest(unittest.TestCase):
    '''Each kind of fault, on a small tree of its own, is found, and a sound tree passes.'''

    def tree(self, readme, docs=None, files=()):
        root = tempfile.mkdtemp(prefix='nolvar-docs-')
        os.makedirs(os.path.join(root, 'docs'))
        os.makedirs(os.path.join(root, 'system', 'linux'))
        os.makedirs(os.path.join(root, 'packaging', 'linux'))
        with open(os.path.join(root, 'packaging', 'linux', 'about.txt'), 'w') as f:
            f.write('Nolvar is a window.\n')
        for name in files:
            open(os.path.join(root, name), 'w').close()
        with open(os.path.join(root, 'README.md'), 'w') as f:
            f.write('# Nolvar\n\n## What it is\n\nNolvar is a\nwindow.\n\n' + readme)
        for name, text in (docs or {}).items():
            with open(os.path.join(root, 'docs', name), 'w') as f:
                f.write(text)
        return root

    def test_a_sound_tree_passes(self):
        root = self.tree('See [How](docs/how.md#on-linux), `system/linux/Alarm`, `./run`.\n',
                         {'how.md': '# How\n\n## On Linux\n\nBack to [the README](../README.md#what-it-is).\n'},
                         ['system/linux/Alarm.cpp', 'run'])
        self.assertEqual(faults(root), [])

    def test_each_fault_is_found(self):
        root = self.tree('See [Gone](docs/gone.md), [How](docs/how.md#on-windows) and `system/linux/Missing`.\n',
                         {'how.md': '# How\n\n## On Linux\n\n`./package` and [here](#nowhere).\n'})
        self.assertEqual(faults(root), [
            'README.md: the link to docs/gone.md reaches no file',
            'README.md: the link to docs/how.md#on-windows reaches no heading of docs/how.md',
            'README.md: `system/linux/Missing` names nothing of the tree',
            'docs/how.md: the link to #nowhere reaches no heading of docs/how.md',
        ])

    def test_what_it_is_must_say_the_shared_wording(self):
        root = self.tree('')
        with open(os.path.join(root, 'packaging', 'linux', 'about.txt'), 'w') as f:
            f.write('Nolvar is a door.\n')
        self.assertEqual(faults(root), ['README.md: "What it is" does not say what packaging/linux/about.txt says'])


if __name__ == '__main__':
    if len(sys.argv) == 2 and sys.argv[1] == '--self-test':
        unittest.main(argv=[sys.argv[0]], verbosity=2)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    problems = faults(os.path.abspath(sys.argv[1]))
    for problem in problems:
        print(problem)
    print('%d fault%s in the documentation' % (len(problems), '' if len(problems) == 1 else 's'))
    sys.exit(1 if problems else 0)
