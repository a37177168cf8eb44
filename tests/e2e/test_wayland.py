#!/usr/bin/python3
'''Nolvar on a real Wayland desktop: the built program under GNOME Shell or KWin run headless, driven the way an
assistive tool drives it (AT-SPI actions and text), with NetworkManager and logind mocked on a private system bus
and the dialer beside it replaced by a recorder. What the compositor shows (which window has the focus, which is
on top, the attention mark, the screen) is read through the compositor's own interfaces.

usage: test_wayland.py gnome|kwin PROGRAM COVER_WINDOW SCREENSHOT_FOLDER [unittest arguments]
'''

import os
import shutil
import sys
import time
import unittest

import dbus

import desktop as d
import wayland as w

KIND = None
PROGRAM = None
COVER = None
SHOTS = None

BOX_TITLE = 'Vimbrel'
NOTICE_CANCEL = 'Cancel power-off'


class WaylandTest(d.ProgramTest):
    @classmethod
    def make_desktop(cls, work):
        return w.DESKTOPS[KIND](work)

    @classmethod
    def start_desktop(cls):
        cls.desktop.start_compositor()

    def start(self):
        folder = os.path.join(self.work, self.id().split('.')[-1])
        self.program = w.Program(self.desktop, PROGRAM, folder)
        main = self.program.main()
        d.wait_for(lambda: 'Kestrova' in self.desktop.focused(), 10, 'the window to have the focus')
        return main

    def shot(self, name):
        # Let the compositor paint what it was just told.
        time.sleep(0.7)
        self.desktop.screenshot(os.path.join(SHOTS, 'wayland-%s-%s.png' % (KIND, name)))

    # --- driving the program as an assistive tool does

    @staticmethod
    def act(node, action='Press', wait=True):
        '''Runs one of the node's accessible actions. A menu item that opens a modal window answers only once the
        window is closed: `wait=False` does not wait for that answer.'''
        count = node._object.Get('org.a11y.atspi.Action', 'NActions',
                                 dbus_interface='org.freedesktop.DBus.Properties')
        names = [str(node._object.GetName(i, dbus_interface='org.a11y.atspi.Action')) for i in range(count)]
        try:
            node._object.DoAction(names.index(action), dbus_interface='org.a11y.atspi.Action',
                                  timeout=10 if wait else 0.5)
        except dbus.exceptions.DBusException as error:
            if wait or error.get_dbus_name() != 'org.freedesktop.DBus.Error.NoReply':
                raise

    @staticmethod
    def set_text(node, text):
        node._object.SetTextContents(text, dbus_interface='org.a11y.atspi.EditableText')

    def field(self, main, caption):
        node = main.after('label', caption)
        self.assertEqual(node.role, 'text', caption)
        return node

    def notice(self, timeout=10):
        def shown():
            for window in self.program.windows():
                if window.role == 'alert message' and any(
                        n.role == 'push button' and n.name == NOTICE_CANCEL for n in window.descendants()):
                    return window
            return None
        return d.wait_for(shown, timeout, 'the power-off notice')

    def notice_gone(self):
        d.wait_for(lambda: 'alert message' not in [x.role for x in self.program.windows()], 5, 'the notice to close')

    def wait_focus(self, title, what):
        d.wait_for(lambda: self.desktop.focused() == [title], 10, what)

    def power_off(self, main):
        self.act(main.find('push button', 'Power off PC Now'))

    # --- the tests

    def test_window_its_controls_and_a_running_clock(self):
        main = self.start()
        self.shot('window')
        captions = [n.name for n in main.descendants() if n.role == 'label']
        for caption in ('Time', 'Date', 'INTERNET CONNECT/DISCONNECT', 'iP', 'Connection  ', 'Disconnected at:',
                        'Connected at:', 'Connection Name', 'Login', 'Password', 'POWER OFF PC'):
            self.assertIn(caption, captions)
        buttons = [n.name for n in main.descendants() if n.role == 'push button']
        self.assertEqual(buttons, ['Disconneted Now', 'Connected Now', 'Power off PC Now'])
        self.assertEqual(main.after('label', 'Connection  ').name, 'Modem Connection')
        self.assertEqual(len([n for n in main.descendants() if n.role == 'spin box']), 6)

        seen = [main.after('label', 'Time').name]
        d.wait_for(lambda: seen.append(main.after('label', 'Time').name) or len(set(seen)) >= 3, 5,
                   'the clock to move on twice')

    def test_connect_hands_the_typed_fields_to_the_dialer(self):
        main = self.start()
        entry, login, password = ' My ISP  dial', 'anna maria', 's3cr et #1\\'
        self.set_text(self.field(main, 'Connection Name'), entry)
        self.set_text(self.field(main, 'Login'), login)
        self.set_text(self.field(main, 'Password'), password)
        self.assertEqual(self.field(main, 'Connection Name').text(), entry)
        self.assertNotIn(password, [n.name for n in main.descendants()])
        self.act(main.find('push button', 'Connected Now'))

        def called():
            calls = self.program.calls()
            return calls or None
        calls = d.wait_for(called, 10, 'the dialer')
        time.sleep(1)
        self.assertEqual(len(self.program.calls()), 1)
        self.assertEqual(calls[0]['args'], ['connect', '--', entry, login])
        self.assertEqual(calls[0]['stdin'], password)

    def test_power_off_notice_comes_with_the_focus_and_cancels(self):
        main = self.start()
        self.power_off(main)
        login = self.desktop.login
        scheduled = d.wait_for(lambda: login.calls('ScheduleShutdown'), 10, 'ScheduleShutdown')
        self.assertEqual(scheduled[0][0], 'poweroff')
        notice = self.notice()
        self.wait_focus(BOX_TITLE, 'the notice to have the focus')
        self.shot('notice')

        self.act(notice.find('push button', NOTICE_CANCEL))
        d.wait_for(lambda: login.calls('CancelScheduledShutdown'), 5, 'CancelScheduledShutdown')
        self.notice_gone()
        self.assertEqual(len(login.calls('CancelScheduledShutdown')), 1)
        self.assertEqual(login.calls('PowerOff') + login.calls('Reboot'), [])

    def test_covered_notice_comes_back_on_top_at_a_second_request(self):
        main = self.start()
        self.power_off(main)
        self.notice()
        self.wait_focus(BOX_TITLE, 'the notice to have the focus')
        # The user goes on with another program, whose window covers the notice.
        self.others.append(self.desktop.open_window(COVER, 'Cover'))
        self.wait_focus('Cover', 'the other window to have the focus')
        if KIND == 'kwin':
            # Left behind, the main window carries the taskbar's attention mark.
            d.wait_for(lambda: self.desktop.attention('Kestrova'), 10, 'the attention mark on the main window')
            self.assertEqual(self.desktop.topmost(), 'Cover')
        self.shot('notice-covered')

        # A second request (the button here; a schedule clicks the same): the notice is back on top.
        self.power_off(main)
        d.wait_for(lambda: len(self.desktop.login.calls('ScheduleShutdown')) == 2, 10, 'the second request')
        self.wait_focus(BOX_TITLE, 'the notice to come back with the focus')
        if KIND == 'kwin':
            self.assertEqual(self.desktop.topmost(), BOX_TITLE)
        self.shot('notice-back')
        self.act(self.notice().find('push button', NOTICE_CANCEL))
        self.notice_gone()

    def test_desktop_notification_warns_and_its_action_cancels(self):
        if not self.desktop.notifications:
            self.skipTest('no notification server on this desktop')
        main = self.start()
        self.power_off(main)
        self.notice()
        # The banner slides in and stays (critical), expanded with its action.
        action = d.wait_for(self.desktop.banner_action, 5, 'the banner with its action')
        self.shot('notification')
        self.desktop.click(*action, lights_up=True)

        login = self.desktop.login
        d.wait_for(lambda: login.calls('CancelScheduledShutdown'), 5, 'CancelScheduledShutdown from the banner')
        self.notice_gone()
        self.assertEqual(len(login.calls('CancelScheduledShutdown')), 1)
        self.assertEqual(login.calls('PowerOff') + login.calls('Reboot'), [])

    def test_idle_sleep_waits_for_what_is_pending(self):
        # The pickers keep today's date: the moments set here, a minute either side of now, stay on today.
        d.wait_for(lambda: 120 < time.time() - time.mktime(time.localtime()[:3] + (0, 0, 0, 0, 0, -1)) < 86280,
                   240, 'a time of day two minutes from midnight')
        idle = 6
        self.desktop.start_power_decider(idle)
        main = self.start()

        def suspends():
            return len(self.desktop.login.calls('Suspend'))

        def set_power_off(offset):
            self.set_text(main.after('label', 'POWER OFF PC'), time.strftime('%H:%M:%S',
                                                                            time.localtime(time.time() + offset)))
        # Nothing pending: the desktop asks for the suspend once the user was idle long enough.
        d.wait_for(lambda: suspends() == 1, idle + 10, 'a suspend asked with nothing pending')
        # Back at the PC, the user sets the power-off a minute ahead, and leaves it for three times the idle time.
        self.desktop.idle_anew()
        set_power_off(60)
        time.sleep(3 * idle)
        self.assertEqual(suspends(), 1, 'a suspend was asked while a power-off was scheduled')
        # Moved back to a moment already past, nothing is pending: the idle PC may sleep.
        set_power_off(-60)
        self.desktop.idle_anew()
        d.wait_for(lambda: suspends() == 2, idle + 10, 'a suspend asked after the picker was moved back')
        # A power-off asked at once, pending in its notice, holds it off as well; cancelled (the user's click starts
        # an idle period anew), it no longer does.
        self.desktop.idle_anew()
        self.power_off(main)
        self.notice()
        time.sleep(3 * idle)
        self.assertEqual(suspends(), 2, 'a suspend was asked while a power-off was pending')
        self.act(self.notice().find('push button', NOTICE_CANCEL))
        self.desktop.idle_anew()
        self.notice_gone()
        d.wait_for(lambda: suspends() == 3, idle + 10, 'a suspend asked after the cancel')

    def test_information_windows_open_and_close(self):
        main = self.start()
        for item, title in (('Author info', 'Autor Info'), ('Nolvar info', 'Fendrasto info'), ('Help', 'Guide')):
            with self.subTest(window=title):
                self.act(main.find('menu item', item), wait=False)
                window = self.program.window_titled(title)
                self.wait_focus(title, 'the window "%s" to have the focus' % title)
                if title == 'Autor Info':
                    self.shot('author')
                self.act(window.find('push button', 'OK'))
                d.wait_for(lambda: title not in [x.name for x in self.program.windows()], 5,
                           'the window "%s" to close' % title)
        self.wait_focus('Kestrova', 'the main window to have the focus again')


if __name__ == '__main__':
    if len(sys.argv) < 5 or sys.argv[1] not in w.DESKTOPS:
        sys.exit(__doc__)
    # As root, the test is the first process of a process namespace of its own: whatever the compositors start
    # and leave behind is collected when it ends.
    if os.geteuid() == 0 and not os.environ.get('NOLVAR_OWN_PIDS') and shutil.which('unshare'):
        os.environ['NOLVAR_OWN_PIDS'] = '1'
        os.execvp('unshare', ['unshare', '--pid', '--fork', '--kill-child', '--mount-proc', sys.executable,
                              *sys.argv])
    KIND = sys.argv[1]
    PROGRAM, COVER, SHOTS = (os.path.abspath(a) for a in sys.argv[2:5])
    missing = [tool for tool in ('dbus-daemon', 'convert', 'gnome-shell' if KIND == 'gnome' else 'kwin_wayland',
                                 'gjs' if KIND == 'gnome' else 'spectacle') if not shutil.which(tool)]
    if missing:
        sys.exit('Missing: ' + ', '.join(missing))
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)
