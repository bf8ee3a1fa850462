#!/usr/bin/python3
"""SFTP server for the transfer tests whose folder listings can offer crafted
entry names, as a hostile or broken clearinghouse server would (paramiko).

    sftp-crafted-server.py --root DIR --user NAME [--crafted FILE] [--port N]
    password in the environment variable SFTP_TEST_PASSWORD

The client sees DIR as the server's "/" on every platform: paths are resolved
below DIR the way a chrooted server resolves them ("/../X" is "/X").
--crafted FILE holds JSON {"folder": "/out", "names": ["../SETTINGS.INI", ...]}:
the listing of that folder offers these names beside what it really holds. A
crafted name that reaches a real file (such as "../SETTINGS.INI" reaching
"/SETTINGS.INI") lists that file's attributes, so a client that trusted it
would really fetch and delete the file it points at; any other crafted name
lists as a small file.

Listens on 127.0.0.1 (port 0 picks a free one) and prints "PORT <n>" once it
accepts connections; every open, remove and rename is printed as
"OP <kind> <path as JSON>", so tests see what a client asked for. Stops on
SIGTERM.
"""
import argparse
import json
import os
import posixpath
import signal
import socket
import stat
import sys
import threading
import time

import paramiko
from paramiko import SFTPAttributes, SFTPHandle, SFTPServer, SFTPServerInterface

ARGS = None
PASSWORD = None
CRAFTED = {"folder": None, "names": []}


class Attributes(SFTPAttributes):
    """Lists entries as OpenSSH's sftp-server does ("Dec 27 00:59 NAME"; paramiko's
    own long names put the day first)."""

    def __str__(self):
        kind = "d" if stat.S_ISDIR(self.st_mode or 0) else "l" if stat.S_ISLNK(self.st_mode or 0) else "-"
        when = time.strftime("%b %d %H:%M", time.localtime(self.st_mtime or 0))
        return "%srw-r--r--    1 %-8d %-8d %8d %s %s" % (kind, self.st_uid or 0, self.st_gid or 0, self.st_size or 0,
                                                         when, self.filename)

    def asbytes(self):
        return str(self).encode("utf-8", "surrogateescape")


def attributes(st, name=None):
    return Attributes.from_stat(st, name)


def report(kind, path):
    print("OP %s %s" % (kind, json.dumps(path)), flush=True)


def virtual(path):
    """The client's path as an absolute path below the server's "/"."""
    if isinstance(path, bytes):
        path = path.decode("utf-8", "surrogateescape")
    return posixpath.normpath("/" + path.lstrip("/"))


def local(path):
    return os.path.join(ARGS.root, virtual(path).lstrip("/"))


def crafted_stat(folder, name):
    try:
        return os.lstat(local(posixpath.join(folder, name)))
    except (OSError, ValueError):
        now = time.time()
        return os.stat_result((stat.S_IFREG | 0o644, 0, 0, 1, 0, 0, 7, now, now, now))


def guarded(action):
    try:
        return action()
    except OSError as e:
        return SFTPServer.convert_errno(e.errno)
    except ValueError:  # a NUL in a path
        return paramiko.SFTP_FAILURE


class Handle(SFTPHandle):
    def stat(self):
        return guarded(lambda: attributes(os.fstat(self.readfile.fileno())))

    def chattr(self, attr):
        return paramiko.SFTP_OK


class Sftp(SFTPServerInterface):
    def canonicalize(self, path):
        return virtual(path)

    def list_folder(self, path):
        def listing():
            folder = local(path)
            entries = [attributes(os.lstat(os.path.join(folder, name)), name)
                       for name in os.listdir(folder)]
            if CRAFTED["folder"] is not None and virtual(path) == virtual(CRAFTED["folder"]):
                for name in CRAFTED["names"]:
                    entries.append(attributes(crafted_stat(virtual(path), name), name))
            return entries
        return guarded(listing)

    def stat(self, path):
        return self.lstat(path)

    def lstat(self, path):
        return guarded(lambda: attributes(os.stat(local(path))))

    def open(self, path, flags, attr):
        writing = bool(flags & (os.O_WRONLY | os.O_RDWR))
        report("PUT" if writing else "GET", path)

        def opened():
            fd = os.open(local(path), flags, 0o644)
            if flags & os.O_WRONLY:
                mode = "ab" if flags & os.O_APPEND else "wb"
            elif flags & os.O_RDWR:
                mode = "a+b" if flags & os.O_APPEND else "r+b"
            else:
                mode = "rb"
            handle = Handle(flags)
            handle.filename = local(path)
            handle.readfile = handle.writefile = os.fdopen(fd, mode)
            return handle
        return guarded(opened)

    def remove(self, path):
        report("DELE", path)
        return guarded(lambda: (os.remove(local(path)), paramiko.SFTP_OK)[1])

    def rename(self, oldpath, newpath):
        report("RNFR", oldpath)
        return guarded(lambda: (os.rename(local(oldpath), local(newpath)), paramiko.SFTP_OK)[1])

    def posix_rename(self, oldpath, newpath):
        return self.rename(oldpath, newpath)

    def mkdir(self, path, attr):
        return guarded(lambda: (os.mkdir(local(path)), paramiko.SFTP_OK)[1])

    def rmdir(self, path):
        return guarded(lambda: (os.rmdir(local(path)), paramiko.SFTP_OK)[1])

    def chattr(self, path, attr):
        return paramiko.SFTP_OK


class Login(paramiko.ServerInterface):
    def get_allowed_auths(self, username):
        return "password"

    def check_auth_password(self, username, password):
        ok = username == ARGS.user and password == PASSWORD
        return paramiko.AUTH_SUCCESSFUL if ok else paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        if kind == "session":
            return paramiko.OPEN_SUCCEEDED
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED


def serve(connection, host_key):
    transport = paramiko.Transport(connection)
    transport.add_server_key(host_key)
    transport.set_subsystem_handler("sftp", SFTPServer, Sftp)
    try:
        transport.start_server(server=Login())
    except (paramiko.SSHException, EOFError, OSError):
        return
    while transport.is_active():
        time.sleep(0.2)


def main():
    global ARGS, PASSWORD
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--crafted")
    parser.add_argument("--port", type=int, default=0)
    ARGS = parser.parse_args()
    ARGS.root = os.path.abspath(ARGS.root)
    PASSWORD = os.environ.get("SFTP_TEST_PASSWORD")
    if not PASSWORD:
        sys.exit("sftp-crafted-server: SFTP_TEST_PASSWORD must hold the password")
    if ARGS.crafted:
        with open(ARGS.crafted, encoding="utf-8") as f:
            CRAFTED.update(json.load(f))

    host_key = paramiko.ECDSAKey.generate()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", ARGS.port))
    listener.listen(16)
    signal.signal(signal.SIGTERM, lambda _signum, _frame: os._exit(0))
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, host_key), daemon=True).start()


if __name__ == "__main__":
    main()
