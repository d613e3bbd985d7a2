#!/usr/bin/python3
"""Mail servers on loopback port 25 for the e-mail tests.

  smtp_peer.py start DIR   serve in the background (returns once listening;
                           while another run's servers hold the port, waits)
  smtp_peer.py stop DIR    end the server started for DIR

The servers, one per loopback address:
  127.0.0.1  offers AUTH LOGIN (login "robin", password "secret")
  127.0.0.2  offers no login
  127.0.0.3  accepts connections and never answers
  127.0.0.4  nothing listens: connections are refused

Each connection's bytes, exactly as the client sent them, go to
DIR/<address>.log, which a new connection to that address starts afresh; a
test empties DIR before its run and reads it after. A message the server
accepted goes to DIR/<address>.mail as the server took it in: a line
"sender: " and one "recipient: " per recipient, an empty line, then the
message without SMTP's dot stuffing (CR LF line ends). A sender or recipient
whose address begins with "refused" is refused (553 and 550).

Needs Debian's python3-aiosmtpd, which belongs to /usr/bin/python3.
"""
import asyncio
import errno
import os
import signal
import socket
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

ADDRESSES = {"auth": "127.0.0.1", "plain": "127.0.0.2", "silent": "127.0.0.3"}


class Handler:
    def __init__(self, mail_path):
        self.mail_path = mail_path

    async def handle_MAIL(self, server, session, envelope, address, options):
        if address.startswith("refused"):
            return "553 5.7.1 Sender refused"
        envelope.mail_from = address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.startswith("refused"):
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        lines = ["sender: " + envelope.mail_from] + ["recipient: " + r for r in envelope.rcpt_tos]
        with open(self.mail_path, "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n\r\n").encode() + envelope.original_content)
        return "250 Message accepted"


def authenticate(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == b"robin" and data.password == b"secret"
    return AuthResult(success=ok)


class Recorder:
    """Appends what one connection's client sends to its address's log."""

    def __init__(self, path):
        self.file = open(path, "wb")

    def write(self, data):
        self.file.write(data)
        self.file.flush()


def recording(base, log_path):
    class RecordingSMTP(base):
        def connection_made(self, transport):
            self.recorder = Recorder(log_path)
            super().connection_made(transport)

        def data_received(self, data):
            self.recorder.write(data)
            super().data_received(data)

    return RecordingSMTP


class Silent(asyncio.Protocol):
    """Takes the connection, records what comes and never says a word."""

    def __init__(self, log_path):
        self.log_path = log_path

    def connection_made(self, transport):
        self.recorder = Recorder(self.log_path)
        self.transport = transport  # kept open until the client goes

    def data_received(self, data):
        self.recorder.write(data)


async def serve(folder):
    loop = asyncio.get_running_loop()
    # Another run's servers may hold the port (two build trees tested at
    # once): wait for it rather than fail, up to ten minutes.
    for attempt in range(600):
        try:
            return await listen(loop, folder)
        except OSError as error:
            if error.errno != errno.EADDRINUSE or attempt == 599:
                raise
        await asyncio.sleep(1)


async def listen(loop, folder):
    servers = []
    try:
        await listen_all(loop, folder, servers)
    except OSError:
        for server in servers:
            server.close()
        raise
    return servers


async def listen_all(loop, folder, servers):
    for name, address in ADDRESSES.items():
        log = os.path.join(folder, address + ".log")
        if name == "silent":
            factory = lambda log=log: Silent(log)
        else:
            smtp = recording(SMTP, log)
            options = dict(hostname="peer.test", ident="test peer")
            if name == "auth":
                options.update(authenticator=authenticate, auth_require_tls=False)
            mail = os.path.join(folder, address + ".mail")
            factory = lambda smtp=smtp, options=options, mail=mail: smtp(Handler(mail), **options)
        servers.append(await loop.create_server(factory, address, 25, reuse_address=True))


def pid_path(folder):
    return os.path.join(folder, "smtp_peer.pid")


def start(folder):
    os.makedirs(folder, exist_ok=True)
    ready_read, ready_write = os.pipe()
    if os.fork() > 0:
        os.close(ready_write)
        answer = os.read(ready_read, 64)
        if answer != b"ready":
            sys.exit("smtp_peer: could not listen: " + answer.decode(errors="replace"))
        return
    os.close(ready_read)
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for stream in (0, 1, 2):
        os.dup2(devnull, stream)
    loop = asyncio.new_event_loop()
    try:
        loop.run_until_complete(serve(folder))
    except OSError as error:
        os.write(ready_write, str(error).encode()[:60] or b"error")
        os._exit(1)
    with open(pid_path(folder), "w") as f:
        f.write(str(os.getpid()))
    os.write(ready_write, b"ready")
    os.close(ready_write)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()
    os._exit(0)


def stop(folder):
    try:
        with open(pid_path(folder)) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.remove(pid_path(folder))
    # Until the addresses are free again for the next start.
    for _ in range(50):
        probe = socket.socket()
        try:
            probe.connect(("127.0.0.1", 25))
        except OSError:
            return
        finally:
            probe.close()
        time.sleep(0.1)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    (start if sys.argv[1] == "start" else stop)(sys.argv[2])
