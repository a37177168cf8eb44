#!/usr/bin/python3
'''Nolvar as a person uses it: the built program on an X server, keys and clicks through xdotool, its widgets read
as a screen reader reads them, NetworkManager and logind mocked on a private system bus, and the dialer beside it
replaced by a recorder.

usage: test_window.py PROGRAM SCREENSHOT_FOLDER [unittest arguments]
'''

import datetime
import os
import re
import subprocess
import sys
import time
import unittest

import desktop as d

PROGRAM = None
SHOTS = None

MODEM_KIND = 'Modem Connection'
BOX_TITLE = d.BOX_TITLE
NOTICE_CANCEL = d.NOTICE_CANCEL


def machine_addresses():
    '''The IPv4 addresses of the interfaces that are up, loopback left out, in the kernel's order; else the
    resolver's answer for the host name.'''
    found = []
    lines = subprocess.run(['ip', '-4', '-o', 'addr', 'show', 'up'], stdout=subprocess.PIPE, text=True,
                           check=True).stdout.splitlines()
    for line in lines:
        fields = line.split()
        interface, address = fields[1], fields[3].split('/')[0]
        with open('/sys/class/net/%s/flags' % interface.split('@')[0]) as f:
            if int(f.read(), 16) & 0x8:  # IFF_LOOPBACK
                continue
        if address not in found:
            found.append(address)
    if found:
        return found
    answer = subprocess.run(['getent', 'ahostsv4', os.uname().nodename], stdout=subprocess.PIPE, text=True)
    for line in answer.stdout.splitlines():
        address = line.split()[0]
        if address not in found:
            found.append(address)
    return found


def c_short_date(day):
    '''A date as the C locale writes it short: month/day/two-digit year.'''
    return '%d/%d/%02d' % (day.tm_mon, day.tm_mday, day.tm_year % 100)


# Each schedule's row as designed: (x, width) of its time picker, date picker and button.
DESIGNED_ROWS = [((131, 73), (210, 82), (303, 97)),
                 ((128, 73), (207, 82), (303, 97)),
                 ((144, 73), (223, 82), (311, 97))]


class WindowTest(d.ProgramTest):
    @classmethod
    def make_desktop(cls, work):
        return d.Desktop()

    def start(self, language='C.UTF-8'):
        folder = os.path.join(self.work, self.id().split('.')[-1] + '-' + language)
        self.program = d.Program(self.desktop, PROGRAM, folder, language)
        self.desktop.focus(self.program.window)
        return self.program.main()

    def start_on_fake_clock(self):
        '''Starts the program on a wall clock of its own that the test can move; returns its window and clock.'''
        folder = os.path.join(self.work, self.id().split('.')[-1])
        os.makedirs(folder, exist_ok=True)
        clock = d.FakeClock(folder)
        self.program = d.Program(self.desktop, PROGRAM, folder, 'C.UTF-8', clock.environment())
        self.desktop.focus(self.program.window)
        return self.program.main(), clock

    def shot(self, window, name):
        self.desktop.screenshot(window, os.path.join(SHOTS, name + '.png'))

    # --- helpers reading and driving the window

    def clock(self, main):
        return main.after('label', 'Time').name, main.after('label', 'Date').name

    def field(self, main, caption):
        node = main.after('label', caption)
        self.assertEqual(node.role, 'text', caption)
        return node

    def fill(self, main, caption, text):
        self.desktop.click(self.field(main, caption))
        self.desktop.type(text)
        if caption != 'Password':  # a password edit tells a screen reader only its length
            self.assertEqual(self.field(main, caption).text(), text)

    def box(self, text, timeout=10):
        '''The message box showing text; fails when another box shows instead.'''
        def shown():
            for window in self.boxes():
                return window, d.labels(window)
            return None
        window, labels = d.wait_for(shown, timeout, 'a message box')
        self.assertIn(text, labels)
        return window

    def boxes(self):
        return d.message_boxes(self.program)

    def notice(self, timeout=10):
        return d.power_off_notice(self.program, timeout)

    def seconds_left(self, notice):
        left = d.seconds_left(notice)
        if left is None:
            self.fail('The notice shows no time left')
        return left

    def press_on(self, title, *keys):
        '''Gives the keyboard to the program's window of that title and presses keys there.'''
        self.desktop.focus(self.desktop.window_id(title, self.program.process.pid))
        self.desktop.key(*keys)

    def wait_calls(self, count, timeout):
        def enough():
            calls = self.program.calls()
            return calls if len(calls) >= count else None
        return d.wait_for(enough, timeout, '%d call(s) of the dialer' % count)

    def set_picker_ahead(self, main, caption, target):
        d.set_picker_ahead(self.desktop, main, caption, target)

    # --- the tests

    def test_window_shows_addresses_connection_kind_and_running_clock(self):
        main = self.start()
        self.shot(self.program.window, 'kestrova')
        shown = main.after('label', 'iP').name
        self.assertEqual(shown.split('\r\n')[:-1], machine_addresses())
        self.assertTrue(shown.endswith('\r\n'))
        self.assertEqual(main.after('label', 'Connection  ').name, MODEM_KIND)

        seen = []
        deadline = time.monotonic() + 3.5
        while time.monotonic() < deadline:
            shown_time, shown_date = self.clock(main)
            now = time.time()
            if not seen or seen[-1] != shown_time:
                seen.append(shown_time)
                # The label shows the current second (it may lag by the moment of reading)
                self.assertIn(int(now) - d.clock_moment(shown_time), (0, 1), shown_time)
                self.assertEqual(shown_date, c_short_date(time.localtime(now)))
            time.sleep(0.1)
        moments = [d.clock_moment(t) for t in seen]
        self.assertGreaterEqual(len(moments), 3, seen)
        self.assertEqual([b - a for a, b in zip(moments, moments[1:])], [1] * (len(moments) - 1), seen)

    def test_a_screen_reader_says_which_field_each_is(self):
        main = self.start()
        fields = {n.name: n.role for n in main.descendants() if n.role in ('text', 'spin box')}
        self.assertEqual(fields, {
            'Connection Name': 'text', 'Login': 'text', 'Password': 'text',
            'Disconnect time': 'spin box', 'Disconnect date': 'spin box', 'Connect time': 'spin box',
            'Connect date': 'spin box', 'Power-off time': 'spin box', 'Power-off date': 'spin box'})
        # The caption beside an edit labels it, and the edit is labelled by it.
        for caption in ('Connection Name', 'Login', 'Password'):
            label = main.find('label', caption)
            edit = main.after('label', caption)
            self.assertEqual(edit.name, caption)
            self.assertIn(edit.path, label.relations('label for'))
            self.assertIn(label.path, edit.relations('labelled by'))

    def schedule_rows(self, main):
        '''Each schedule's time picker, date picker and button, as a screen reader lists them.'''
        nodes = [n for n in main.descendants() if n.role in ('spin box', 'push button')]
        self.assertEqual(len(nodes), 9)
        return [nodes[i:i + 3] for i in range(0, 9, 3)]

    def test_pickers_show_the_session_language_and_keep_their_rows(self):
        for language, time_pattern, designed in (('C.UTF-8', r'^\d\d:\d\d:\d\d$', True),
                                                 ('en_US.UTF-8', r'^\d{1,2}:\d\d:\d\d [AP]M$', False)):
            with self.subTest(language=language):
                main = self.start(language)
                today = time.localtime()
                self.shot(self.program.window, 'kestrova-' + language.split('.')[0])
                window_x, window_y, window_width, window_height = main.extents()
                if designed:
                    self.assertEqual(window_width, 427)
                for row, designed_row in zip(self.schedule_rows(main), DESIGNED_ROWS):
                    time_picker, date_picker, button = row
                    self.assertRegex(time_picker.text(), time_pattern)
                    self.assertEqual(date_picker.text(), c_short_date(today))
                    spans = [(n.extents()[0], n.extents()[2]) for n in row]
                    # Every control keeps its gap to the one before it, and stays in the window.
                    gaps = [b[0] - (a[0] + a[1]) for a, b in zip(spans, spans[1:])]
                    designed_gaps = [b[0] - (a[0] + a[1]) for a, b in zip(designed_row, designed_row[1:])]
                    self.assertEqual(gaps, designed_gaps)
                    self.assertLessEqual(spans[-1][0] + spans[-1][1], window_x + window_width)
                    widths = [width for _x, width in spans]
                    if designed:
                        self.assertEqual(widths, [width for _x, width in designed_row])
                    else:
                        # "12:59:59 PM" does not fit the 24-hour design: the time picker grows, the rest keep
                        # their widths.
                        self.assertGreater(widths[0], designed_row[0][1])
                        self.assertEqual(widths[1:], [width for _x, width in designed_row[1:]])
                if not designed:
                    self.assertGreater(window_width, 427)
                self.program.stop()
                self.program = None

    def test_connect_now_hands_the_fields_to_the_dialer_with_the_password_on_stdin(self):
        main = self.start()
        entry, login, password = ' My ISP  dial', 'anna maria', 's3cr et #1\\'
        self.fill(main, 'Connection Name', entry)
        self.fill(main, 'Login', login)
        self.fill(main, 'Password', password)
        self.assertNotIn(password, [n.name for n in main.descendants()])
        self.shot(self.program.window, 'kestrova-filled')
        self.desktop.key('alt+c')

        calls = self.wait_calls(1, 10)
        time.sleep(1)
        self.assertEqual(len(self.program.calls()), 1)
        self.assertEqual(calls[0]['args'], ['connect', '--', entry, login])
        self.assertEqual(calls[0]['stdin'], password)
        self.assertFalse([e for e in calls[0]['environ'] if 's3cr' in e])
        self.assertEqual(self.boxes(), [])

    def test_scheduled_connect_and_disconnect_fire_once_in_their_second(self):
        # The pickers' seconds run round without carrying into the minute: leave room before the next minute.
        d.wait_for(lambda: time.localtime().tm_sec <= 35, 30, 'the first 35 seconds of a minute')
        main = self.start()
        self.fill(main, 'Connection Name', 'Work')
        self.fill(main, 'Login', 'anna')
        self.fill(main, 'Password', 'pw')
        connect_at = int(time.time()) + 5
        self.set_picker_ahead(main, 'Connected at:', connect_at)
        disconnect_at = connect_at + 4
        self.set_picker_ahead(main, 'Disconnected at:', disconnect_at)
        self.assertLess(time.time() + 1, connect_at, 'the keys took too long')
        self.assertEqual(self.program.calls(), [])

        calls = self.wait_calls(2, disconnect_at - time.time() + 10)
        self.assertEqual(calls[0]['args'], ['connect', '--', 'Work', 'anna'])
        self.assertEqual(calls[0]['stdin'], 'pw')
        self.assertEqual(int(calls[0]['started']), connect_at)
        self.assertEqual(calls[1]['args'], ['disconnect'])
        self.assertEqual(int(calls[1]['started']), disconnect_at)

        box = self.box('you have now been disconnected from the internet')
        self.shot(self.desktop.window_id(BOX_TITLE, self.program.process.pid), 'disconnected-message')
        # The clock goes on while the message waits for the user.
        first = self.clock(main)[0]
        d.wait_for(lambda: self.clock(main)[0] != first, 3, 'the clock to move on behind the message')
        time.sleep(2)
        self.assertEqual(len(self.program.calls()), 2, 'an action ran more than once')
        self.assertEqual(len(self.boxes()), 1)

        self.desktop.click(box.find('push button', 'OK'))
        d.wait_for(lambda: not self.boxes(), 5, 'the message to close')

    def test_power_off_now_asks_logind_for_a_power_off_in_30_seconds_with_the_notice(self):
        self.start()
        clicked = time.time()
        self.desktop.key('alt+p')
        login = self.desktop.login
        scheduled = d.wait_for(lambda: login.calls('ScheduleShutdown'), 10, 'ScheduleShutdown')
        self.assertEqual(len(scheduled), 1)
        kind, usec = scheduled[0]
        self.assertEqual(kind, 'poweroff')
        self.assertAlmostEqual(usec / 1e6, clicked + 30, delta=2)
        self.assertEqual(login.calls('SetWallMessage'), [['you have to shutdown', True]])
        self.assertEqual(login.calls('PowerOff') + login.calls('Reboot'), [])

        # The warning shows at once, with the message, the time left and the way out; a screen reader meets it as
        # an alert that names the moment and reads its labels (no description says them again).
        notice = self.notice(timeout=2)
        self.assertLess(time.time() - clicked, 3)
        self.assertRegex(notice.name, r'^This PC powers off at \d\d:\d\d:\d\d$')
        self.assertEqual(notice.description, '')
        labels = [n.name for n in notice.descendants() if n.role == 'label']
        self.assertIn('you have to shutdown', labels)
        self.assertIn('Closing this notice does not cancel the power-off.', labels)
        first_left = self.seconds_left(notice)
        self.assertTrue(26 <= first_left <= 30, first_left)
        self.shot(self.desktop.window_id(BOX_TITLE, self.program.process.pid), 'power-off-notice')
        self.assertEqual(self.boxes(), [])

        # Nothing stops while it is open: the clock and the countdown move on.
        main = self.program.main()
        before = self.clock(main)[0]
        time.sleep(2.2)
        self.assertNotEqual(self.clock(main)[0], before)
        self.assertLess(self.seconds_left(notice), first_left)

        self.desktop.click(notice.find('push button', NOTICE_CANCEL))
        d.wait_for(lambda: login.calls('CancelScheduledShutdown'), 5, 'CancelScheduledShutdown')
        d.wait_for(lambda: not any(d.is_notice(w) for w in self.program.windows()), 5, 'the notice to close')
        self.assertEqual(len(login.calls('CancelScheduledShutdown')), 1)
        scheduled = login.bus.get_object(d.LOGIN_BUS, d.LOGIN_PATH, introspect=False).Get(
            'org.freedesktop.login1.Manager', 'ScheduledShutdown', dbus_interface='org.freedesktop.DBus.Properties')
        self.assertEqual(str(scheduled[0]), '')
        self.assertEqual(self.boxes(), [])
        self.assertEqual(login.calls('PowerOff') + login.calls('Reboot'), [])

    def test_power_off_notice_closes_when_the_schedule_is_cancelled_elsewhere(self):
        self.start()
        self.desktop.key('alt+p')
        self.notice(timeout=3)
        # As `shutdown -c` does: logind's schedule goes, and the notice with it at the next tick.
        login = self.desktop.login
        login.bus.get_object(d.LOGIN_BUS, d.LOGIN_PATH, introspect=False).CancelScheduledShutdown(
            dbus_interface='org.freedesktop.login1.Manager')
        d.wait_for(lambda: not any(d.is_notice(w) for w in self.program.windows()), 3, 'the notice to close')
        self.assertEqual(self.boxes(), [])

    def test_power_off_refused_shows_the_boxes_in_order(self):
        self.desktop.start_login({'CanPowerOff': 'no', 'ScheduleShutdownError': 'Access denied'})
        self.start()
        self.desktop.key('alt+p')
        self.box('Error adjusting process privileges.')
        self.shot(self.desktop.window_id(BOX_TITLE, self.program.process.pid), 'power-off-refused')
        self.assertEqual(len(self.boxes()), 1)
        self.press_on(BOX_TITLE, 'Return')
        self.box('function failed...')
        self.assertEqual(len(self.boxes()), 1)
        self.press_on(BOX_TITLE, 'Return')
        d.wait_for(lambda: not self.boxes(), 5, 'the boxes to close')
        login = self.desktop.login
        self.assertEqual(login.calls('PowerOff') + login.calls('Reboot'), [])

    def test_each_question_mark_item_opens_its_window_and_escape_or_ok_closes_it(self):
        self.start()
        # (keys after opening the "&?" menu, the window's title, screenshot)
        items = [(['a'], 'Autor Info', 'author'),
                 (['Down', 'Return'], 'Fendrasto info', 'software-info'),
                 (['Down', 'Down', 'Return'], 'Guide', 'guide')]
        for keys, title, shot in items:
            for close in ('Escape', 'OK'):
                with self.subTest(window=title, close=close):
                    self.press_on('Kestrova', 'alt+question')
                    self.desktop.key(*keys)
                    window = self.program.window_titled(title)
                    if close == 'Escape':
                        self.shot(self.desktop.window_id(title, self.program.process.pid), shot)
                        self.press_on(title, 'Escape')
                    else:
                        self.desktop.click(window.find('push button', 'OK'))
                    d.wait_for(lambda: title not in [w.name for w in self.program.windows()], 5,
                               'the window "%s" to close' % title)

    def test_clock_set_back_across_the_start_up_moment_runs_nothing(self):
        # An NTP correction soon after the session started the program: the clock passes the start-up second
        # (which every picker holds) a second time.
        main, clock = self.start_on_fake_clock()
        time.sleep(1.5)
        before = d.clock_moment(self.clock(main)[0])
        clock.set(-4)
        d.wait_for(lambda: d.clock_moment(self.clock(main)[0]) < before, 3, 'the clock label to go back')
        d.wait_for(lambda: d.clock_moment(self.clock(main)[0]) >= before + 2, 10,
                   'the clock to pass the start-up second again')
        time.sleep(0.5)
        self.assertEqual(self.program.calls(), [])
        login = self.desktop.login
        self.assertEqual(login.calls('ScheduleShutdown') + login.calls('PowerOff') + login.calls('Reboot'), [])
        self.assertEqual(self.program.windows()[0].name, 'Kestrova')
        self.assertEqual(len(self.program.windows()), 1)

    def test_clock_jump_over_a_set_power_off_is_told_and_asks_nothing_of_logind(self):
        d.wait_for(lambda: time.localtime().tm_sec <= 35, 30, 'the first 35 seconds of a minute')
        main, clock = self.start_on_fake_clock()
        target = int(time.time()) + 20
        self.set_picker_ahead(main, 'POWER OFF PC', target)
        self.assertLess(time.time() + 3, target, 'the keys took too long')
        # A resume from a two-hour suspend, before the power-off's second.
        clock.set(7200)
        set_for = '%s %s' % (c_short_date(time.localtime(target)), time.strftime('%H:%M:%S', time.localtime(target)))
        # The jump's ends carry their dates when it crosses midnight.
        end = r'((?:\d+/\d+/\d\d )?\d\d:\d\d:\d\d)'
        pattern = re.compile(r'^The power-off set for %s was not made: the clock jumped from %s to %s\.$' % (
            re.escape(set_for), end, end))

        def told():
            for window in self.boxes():
                for label in window.descendants():
                    match = pattern.match(label.name) if label.role == 'label' else None
                    if match:
                        return window, match
            return None
        box, match = d.wait_for(told, 5, 'the message that the power-off was not made')
        self.shot(self.desktop.window_id(BOX_TITLE, self.program.process.pid), 'power-off-missed')
        jumped_from, jumped_to = (d.clock_moment(t) if ' ' not in t else
                                  int(datetime.datetime.strptime(t, '%m/%d/%y %H:%M:%S').timestamp())
                                  for t in match.groups())
        self.assertLess(jumped_from, target)
        self.assertAlmostEqual(jumped_to - jumped_from, 7200, delta=3)
        # The clock goes on behind the box; logind is asked nothing, then or later.
        first = self.clock(main)[0]
        d.wait_for(lambda: self.clock(main)[0] != first, 3, 'the clock to move on behind the message')
        clock.set(0)
        time.sleep(target - time.time() + 2)
        login = self.desktop.login
        self.assertEqual(login.calls('ScheduleShutdown') + login.calls('PowerOff') + login.calls('Reboot'), [])
        self.assertEqual(len(self.boxes()), 1)
        self.desktop.click(box.find('push button', 'OK'))
        d.wait_for(lambda: not self.boxes(), 5, 'the message to close')

    def test_minimised_window_powers_off_at_its_second_and_shows_the_clock_when_restored(self):
        d.wait_for(lambda: time.localtime().tm_sec <= 35, 30, 'the first 35 seconds of a minute')
        main = self.start()
        target = int(time.time()) + 9
        self.set_picker_ahead(main, 'POWER OFF PC', target)
        # Minimised as a window manager minimises it: unmapped from the screen.
        self.desktop.xdotool('windowunmap', '--sync', self.program.window)
        self.assertLess(time.time() + 2, target, 'the keys took too long')
        # Nobody sees the clock, so it rests.
        resting = self.clock(main)[0]
        time.sleep(1.5)
        self.assertEqual(self.clock(main)[0], resting)

        login = self.desktop.login
        scheduled = d.wait_for(lambda: login.calls('ScheduleShutdown'), target - time.time() + 10, 'ScheduleShutdown')
        self.assertEqual(len(scheduled), 1)
        # Asked for a power-off 30 s after the request, made in the set second.
        self.assertEqual(int(scheduled[0][1] / 1e6) - 30, target)
        self.notice(timeout=3)

        # Shown again, the clock shows the time at once, and goes on.
        self.desktop.xdotool('windowmap', '--sync', self.program.window)
        shown_time = self.clock(main)[0]
        self.assertIn(int(time.time()) - d.clock_moment(shown_time), (0, 1), shown_time)
        d.wait_for(lambda: self.clock(main)[0] != shown_time, 3, 'the clock to move on')
        self.assertEqual(login.calls('PowerOff') + login.calls('Reboot'), [])

    def test_file_close_ends_the_program_with_exit_code_0(self):
        self.start()
        self.desktop.key('alt+f', 'c')
        self.assertEqual(self.program.wait_exit(10), 0)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    d.require_tools()
    PROGRAM = os.path.abspath(sys.argv[1])
    SHOTS = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
