#!/usr/bin/python3
'''The Windows program where the faces it is designed with are missing: under Wine in a fresh prefix, with Wine's
own font folder hidden (this script must run in a mount namespace of its own with an empty folder mounted there),
so the system's stand-in face draws the window. Every button's caption must show whole, with room on either side,
as in the designed window.

usage: test_captions.py ZIP SCREENSHOT_FOLDER [unittest arguments]
'''

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from test_program import WINE, WINESERVER, Desktop, own_process_namespace

ZIP = None
SHOTS = None
WINE_FONTS = '/usr/share/wine/fonts'
# Each button's row as designed, from the top of the client area: the frame it stands in and its top edge.
BUTTON_ROWS = {'Disconneted Now': 40 + 78, 'Connected Now': 163 + 9, 'Power off PC Now': 320}
BUTTON_HEIGHT = 21
# The design leaves a caption 5 px or more on either side (Tahoma, in 97-px buttons). A caption wider than its
# button is centred and clipped at the style's padding: what shows of it then sits off centre, as the cut glyphs
# leave their blank parts on one side.
LEAST_ROOM = 4
MOST_OFF_CENTRE = 2


def image(path):
    '''(width, height, rows of (r, g, b)) of a picture, read through ImageMagick.'''
    size = subprocess.run(['identify', '-format', '%w %h', path], check=True, stdout=subprocess.PIPE,
                          text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(['convert', path, 'rgb:-'], check=True, stdout=subprocess.PIPE).stdout
    rows = [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def dark(pixel, below):
    return sum(pixel) < below


def caption_room(rows, top):
    '''For the rightmost button whose top edge lies within a few lines of `top`, the room its caption has on
    either side between the caption's ink and the button's edge.'''
    button = None
    for y in range(top, top + 4):
        line = rows[y]
        x = len(line) - 1
        while x >= 0 and button is None:
            # The top edge: a long run of frame-grey pixels, the rightmost of the row.
            if dark(line[x], 700):
                end = x
                while x >= 0 and dark(line[x], 700):
                    x -= 1
                if end - x >= 60:
                    button = (x + 1, end)
            x -= 1
        if button:
            break
    if not button:
        return None
    left, right = button
    band = rows[top + 4:top + BUTTON_HEIGHT - 3]
    # The caption's ink, anti-aliased edges included, inside the button's side edges.
    inked = [x for x in range(left + 2, right - 1) if any(dark(line[x], 600) for line in band)]
    if not inked:
        return None
    return inked[0] - left, right - inked[-1]


class CaptionsTest(unittest.TestCase):
    def test_every_caption_whole_with_room_in_a_stand_in_face(self):
        self.assertEqual(os.listdir(WINE_FONTS), [], 'Wine\'s own faces must be hidden for this test')
        work = tempfile.mkdtemp(prefix='nolvar-captions-')
        desktop = Desktop(work)
        try:
            with zipfile.ZipFile(ZIP) as archive:
                archive.extractall(work)
            folder = os.path.join(work, os.path.splitext(os.path.basename(ZIP))[0])
            process = subprocess.Popen([WINE, 'Nolvar.exe'], cwd=folder, env=desktop.env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                window = desktop.window('Kestrova', timeout=60)
                time.sleep(1.5)
                os.makedirs(SHOTS, exist_ok=True)
                shot = os.path.join(SHOTS, 'windows-without-design-faces.png')
                desktop.grab(window, shot)
            finally:
                process.terminate()
                process.wait(30)
                subprocess.run([WINESERVER, '-k'], env=desktop.env, check=False)
        finally:
            desktop.close()
            shutil.rmtree(work, ignore_errors=True)

        _width, height, rows = image(shot)
        menu = height - 361  # the designed client area's height; the menu bar takes the rest
        for caption, top in BUTTON_ROWS.items():
            room = caption_room(rows, menu + top)
            self.assertIsNotNone(room, 'no caption found for "%s"' % caption)
            message = '"%s" has %d px before and %d px after it inside its button' % (caption, *room)
            self.assertGreaterEqual(min(room), LEAST_ROOM, message)
            self.assertLessEqual(abs(room[0] - room[1]), MOST_OFF_CENTRE, message)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    own_process_namespace()
    for tool in ('Xvfb', 'import', 'identify', 'convert', WINE):
        if not shutil.which(tool):
            sys.exit('Missing: ' + tool)
    ZIP = os.path.abspath(sys.argv[1])
    SHOTS = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
