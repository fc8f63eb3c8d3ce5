#!/usr/bin/python3
"""A secret service that never answers, as a keyring with no prompter
behaves: it owns org.freedesktop.secrets on the session bus, says "ready"
and then reads no message, so every call to it waits."""
import sys
import time

import dbus

bus = dbus.SessionBus()
if bus.request_name("org.freedesktop.secrets") != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit("org.freedesktop.secrets is taken")
print("ready", flush=True)
time.sleep(3600)
