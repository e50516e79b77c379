#!/usr/bin/python3
"""Stands in for logind on the test's system bus: owns org.freedesktop.login1
and, when the test asks, emits PrepareForSleep as logind does around a
suspend."""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

MANAGER = "org.freedesktop.login1.Manager"


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, sleeping):
        pass

    @dbus.service.method("org.novek.TestLogind", in_signature="b")
    def Emit(self, sleeping):
        self.PrepareForSleep(sleeping)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    Manager(bus)
    name = dbus.service.BusName("org.freedesktop.login1", bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
