#!/usr/bin/python3
"""FTP / FTPS server for the transfer tests (pyftpdlib).

    ftp-server.py --root DIR --user NAME --mode ftp|explicit|implicit
                  [--cert PEM --key PEM] [--port N] [--no-mlsd] [--no-listing]
                  [--crafted FILE]
    password in the environment variable FTP_TEST_PASSWORD

Listens on 127.0.0.1 (port 0 picks a free one) and prints "PORT <n>" on stdout
once it accepts connections; stops on SIGTERM.

explicit: the client must secure the control channel with AUTH TLS before
logging in and protect the data channel (PROT P).
implicit: TLS from the first byte, as on port 990.
ftp: plain FTP; AUTH TLS is refused, as by a server that offers no TLS.
--no-listing: the user may not list folders (LIST and MLSD fail with 550).
--crafted FILE: JSON {"folder": "/out", "names": ["../SETTINGS.INI", ...]}: LIST
and MLSD of that folder offer these names beside what it really holds, as a
hostile or broken server would; a crafted name that reaches a real file lists
that file, any other lists as a small file.

Every RETR, STOR, DELE and RNFR is printed as "OP <command> <path as JSON>" with
the path as the server resolves it, so tests see what a client asked for.
"""
import argparse
import json
import os
import signal
import stat
import sys
import time

from OpenSSL import SSL
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class TLSDataHandler(TLS_DTPHandler):
    """Lets the client start TLS on a data connection before it sends the
    transfer command (libcurl does); pyftpdlib would drop such a connection as
    idle before the handshake could run."""

    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        if not self.receive and not self._initialized:
            return False
        return super().readable()


class ImplicitTLSHandler(TLS_FTPHandler):
    """Starts the TLS handshake at once and greets only once it is done."""

    def handle(self):
        self.secure_connection(self.ssl_context)

    def handle_ssl_established(self):
        # Data connections of implicit FTPS are protected without the client
        # having to ask; clients still send PBSZ/PROT, which stays accepted.
        self._pbsz = True
        self._prot = True
        TLS_FTPHandler.handle(self)

    def ftp_AUTH(self, line):
        self.respond("503 Already using TLS.")


class Reporting:
    """Prints the commands that fetch, store, delete or move a file."""

    def pre_process_command(self, line, cmd, arg):
        if cmd in ("RETR", "STOR", "DELE", "RNFR") and self.fs is not None:
            # The path as the server resolves it, whatever folder the client is in.
            print("OP %s %s" % (cmd, json.dumps(self.fs.ftpnorm(arg))), flush=True)
        return super().pre_process_command(line, cmd, arg)


def crafted_filesystem(folder, names):
    """A file system whose listing of folder (below the user's root) also
    offers names."""

    class CraftedFS(AbstractedFS):
        def _crafted_folder(self):
            return os.path.normpath(os.path.join(self.root, folder.lstrip("/")))

        def listdir(self, path):
            listing = list(super().listdir(path))
            if os.path.normpath(path) == self._crafted_folder():
                listing += names
            return listing

        def _crafted_stat(self, path, real):
            try:
                return real(path)
            except (OSError, ValueError):
                if any(path == os.path.join(self._crafted_folder(), name) for name in names):
                    now = time.time()
                    return os.stat_result((stat.S_IFREG | 0o644, 1, 0, 1, 0, 0, 7, now, now, now))
                raise OSError(2, "No such file")

        def lstat(self, path):
            return self._crafted_stat(path, super().lstat)

        def stat(self, path):
            return self._crafted_stat(path, super().stat)

    return CraftedFS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--mode", choices=["ftp", "explicit", "implicit"], default="ftp")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--no-mlsd", action="store_true",
                        help="behave like an older server that only has LIST")
    parser.add_argument("--no-listing", action="store_true")
    parser.add_argument("--crafted")
    args = parser.parse_args()
    password = os.environ.get("FTP_TEST_PASSWORD")
    if not password:
        sys.exit("ftp-server: FTP_TEST_PASSWORD must hold the password")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.root,
                        perm="eradfmwMT" if args.no_listing else "elradfmwMT")

    if args.mode == "ftp":
        handler = FTPHandler
    else:
        if not args.cert or not args.key:
            sys.exit("ftp-server: --cert and --key are needed for FTPS")
        handler = ImplicitTLSHandler if args.mode == "implicit" else TLS_FTPHandler
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.use_certificate_chain_file(args.cert)
        context.use_privatekey_file(args.key)
        # Clients resume the control connection's TLS session on each data
        # connection; without a session id context OpenSSL refuses that.
        context.set_session_id(b"sablecrest-test-ftpd")
        handler.ssl_context = context
        handler.dtp_handler = TLSDataHandler
        handler.certfile = args.cert
        handler.keyfile = args.key
        if args.mode == "explicit":
            handler.tls_control_required = True
            handler.tls_data_required = True
    handler = type("Handler", (Reporting, handler), {})
    if args.crafted:
        with open(args.crafted, encoding="utf-8") as f:
            crafted = json.load(f)
        handler.abstracted_fs = crafted_filesystem(crafted["folder"], crafted["names"])
    if args.no_mlsd:
        handler.proto_cmds = {k: v for k, v in handler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    handler.authorizer = authorizer
    handler.banner = "Sablecrest test server ready."
    # A wrong password must fail at once; pyftpdlib waits 3 s by default.
    handler.auth_failed_timeout = 0
    handler.permit_foreign_addresses = False

    server = FTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 64

    def stop(_signum, _frame):
        server.close_all()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
