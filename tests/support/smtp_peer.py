#!/usr/bin/python3
"""Mail servers on loopback port 25 for the e-mail tests.

  smtp_peer.py start DIR   serve in the background (returns once listening;
                           while another run's servers hold the port, waits)
  smtp_peer.py stop DIR    end the server started for DIR

The servers, one per loopback address:
  127.0.0.1  offers AUTH LOGIN (login "robin", password "secret")
  127.0.0.2  offers no login
  127.0.0.3  accepts connections, never answers and hangs up after 1 s
  127.0.0.4  nothing listens: connections are refused
  127.0.0.5  greets only after 2 s, and cuts off a client that speaks first
  127.0.0.6  sends every reply one byte at a time

and on 127.0.0.1 ("localhost"), with TLS (certificates below):
  port 587   STARTTLS, then AUTH PLAIN and LOGIN (only once TLS is up)
  port 465   TLS from the first byte, AUTH PLAIN and LOGIN
  port 2587  STARTTLS with a certificate for another name ("other.test")
  port 2588  STARTTLS with a certificate no trusted authority issued
  port 2589  AUTH PLAIN and LOGIN without TLS, no STARTTLS
  port 2590  STARTTLS with a certificate for "localhost" from a second
             authority that nobody trusts (sent alone: a partial chain)
  port 2591  STARTTLS that speaks only TLS 1.0 and 1.1
  port 2592  STARTTLS with a certificate its authority has revoked (the
             revocation list is served on port 2580)
  port 2593  STARTTLS with a certificate whose revocation list lies where
             nothing answers (127.0.0.4)
  port 2594  plain SMTP that stops reading once it has answered DATA
  port 2595  offers STARTTLS, agrees, then trickles a handshake that never
             ends, a byte every half second
  port 2596  STARTTLS that asks for a client certificate it does not
             require, then AUTH PLAIN and LOGIN
  port 2597  offers STARTTLS, agrees, and hangs up before the handshake
Ports 2594 and 2595 hold the connection 30 s, then close it and leave
DIR/127.0.0.1.<port>.closed, so a test can tell who gave up first.
  port 2580  HTTP: the test authority's revocation list (DIR/tls/ca.crl)

Each connection's bytes, exactly as the client sent them on the wire, go to
DIR/<address>.log (DIR/<address>.<port>.log for the ports other than 25;
what a TLS server read inside TLS goes to DIR/<address>.<port>.inside.log), which a new connection to that address starts afresh; a
test empties DIR before its run and reads it after. A message the server
accepted goes to DIR/<address>.mail as the server took it in: a line
"sender: " and one "recipient: " per recipient, an empty line, then the
message without SMTP's dot stuffing (CR LF line ends). A sender or recipient
whose address begins with "refused" is refused (553 and 550); a message
from a sender whose address begins with "bounce" is refused after its data
(554), so nothing is kept.

The TLS servers' certificates are made once per DIR with openssl: a test
authority (DIR/tls/ca.pem, and DIR/tls/ca.der for the test that makes the
Wine prefix trust it), certificates it issued for "localhost" and for
"other.test", two more for "localhost" that name where their revocation
list is (one revoked in it), its revocation list, a self-signed one for
"localhost" that nothing trusts, and a second authority's one for
"localhost".

Needs Debian's python3-aiosmtpd, which belongs to /usr/bin/python3.
"""
import asyncio
import errno
import http.server
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

ADDRESSES = {"auth": "127.0.0.1", "plain": "127.0.0.2", "silent": "127.0.0.3", "slow": "127.0.0.5",
             "bytes": "127.0.0.6"}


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
        if envelope.mail_from.startswith("bounce"):
            return "554 5.7.1 Message refused"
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


class WireTap(asyncio.BufferedProtocol):
    """Stands between the socket and the TLS layer that STARTTLS puts there,
    recording the bytes as they came over the wire."""

    def __init__(self, inner, recorder):
        self.inner, self.recorder = inner, recorder

    def get_buffer(self, size):
        self.buffer = self.inner.get_buffer(size)
        return self.buffer

    def buffer_updated(self, size):
        self.recorder.write(bytes(self.buffer[:size]))
        self.inner.buffer_updated(size)

    def connection_made(self, transport):
        self.inner.connection_made(transport)

    def connection_lost(self, error):
        self.inner.connection_lost(error)

    def eof_received(self):
        return self.inner.eof_received()

    def pause_writing(self):
        self.inner.pause_writing()

    def resume_writing(self):
        self.inner.resume_writing()


def recording(base, log_path, inside_path=None):
    class RecordingSMTP(base):
        def connection_made(self, transport):
            if not hasattr(self, "recorder"):  # STARTTLS makes it again
                self.recorder = Recorder(log_path)
                self.inside = Recorder(inside_path) if inside_path else None
                self.tapped = False
                plain_set_protocol = transport.set_protocol

                def set_protocol(protocol):
                    # From here on the wire carries TLS records.
                    self.tapped = True
                    plain_set_protocol(WireTap(protocol, self.recorder))

                transport.set_protocol = set_protocol
            super().connection_made(transport)

        def data_received(self, data):
            if self.tapped or (self.inside and self.transport.get_extra_info("sslcontext")):
                self.inside.write(data)
            else:
                self.recorder.write(data)
            super().data_received(data)

    return RecordingSMTP


def run_openssl(folder, *arguments):
    subprocess.run(["openssl", *arguments], cwd=folder, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


REVOCATION_PORT = 2580
# Written to DIR/tls/done once the certificates are made; a folder made for
# another set is made again.
CERTIFICATE_SET = "2"


def make_authority(tls, name, common_name):
    run_openssl(tls, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
                "-days", "3650", "-subj", "/CN=" + common_name,
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def issue(tls, authority, name, host, extra=""):
    """name.pem and name.key: a server certificate for host from authority."""
    with open(os.path.join(tls, name + ".ext"), "w") as f:
        f.write("subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n%s" % (host, extra))
    run_openssl(tls, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=" + host)
    run_openssl(tls, "x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey", authority + ".key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "3650", "-extfile", name + ".ext")


def make_certificates(folder):
    """The test authorities and the servers' certificates, once per folder."""
    tls = os.path.join(folder, "tls")
    done = os.path.join(tls, "done")
    if os.path.exists(done) and open(done).read() == CERTIFICATE_SET:
        return tls
    os.makedirs(tls, exist_ok=True)
    make_authority(tls, "ca", "Tolvex Test Authority")
    run_openssl(tls, "x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")
    for name in ("localhost", "other.test"):
        issue(tls, "ca", name, name)
    list_at = "crlDistributionPoints=URI:http://%s:%d/ca.crl\n"
    issue(tls, "ca", "revoked", "localhost", list_at % (ADDRESSES["auth"], REVOCATION_PORT))
    issue(tls, "ca", "unreachable", "localhost", list_at % ("127.0.0.4", REVOCATION_PORT))
    # The authority's revocation list, in which "revoked" is.
    with open(os.path.join(tls, "ca.cnf"), "w") as f:
        f.write("[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\ncrlnumber = crlnumber\n"
                "default_md = sha256\ndefault_crl_days = 3650\n")
    open(os.path.join(tls, "index.txt"), "w").close()
    with open(os.path.join(tls, "crlnumber"), "w") as f:
        f.write("01\n")
    authority = ("-config", "ca.cnf", "-keyfile", "ca.key", "-cert", "ca.pem")
    run_openssl(tls, "ca", *authority, "-revoke", "revoked.pem")
    run_openssl(tls, "ca", *authority, "-gencrl", "-out", "ca.crl.pem")
    run_openssl(tls, "crl", "-in", "ca.crl.pem", "-outform", "DER", "-out", "ca.crl")
    run_openssl(tls, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "untrusted.key",
                "-out", "untrusted.pem", "-days", "3650", "-subj", "/CN=localhost",
                "-addext", "subjectAltName=DNS:localhost", "-addext", "extendedKeyUsage=serverAuth")
    make_authority(tls, "stranger_ca", "Tolvex Stranger Authority")
    issue(tls, "stranger_ca", "stranger", "localhost")
    with open(done, "w") as f:
        f.write(CERTIFICATE_SET)
    return tls


def server_context(tls, name, old_protocols=False, ask_for_client=False):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    if ask_for_client:
        # A certificate request naming the test authority; a client without
        # a certificate is served all the same.
        context.verify_mode = ssl.CERT_OPTIONAL
        context.load_verify_locations(os.path.join(tls, "ca.pem"))
    if old_protocols:
        # Only what a client must no longer speak; OpenSSL 3 allows it
        # only at security level 0.
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        context.minimum_version = ssl.TLSVersion.TLSv1
        context.maximum_version = ssl.TLSVersion.TLSv1_1
    context.load_cert_chain(os.path.join(tls, name + ".pem"), os.path.join(tls, name + ".key"))
    return context


class Silent(asyncio.Protocol):
    """Takes the connection, records what comes, never says a word and hangs
    up after a second: the SEA's answer to a mute server, without the
    minute of its receive limit (which tests/stub/smtp_test.cpp pins, and
    tests/stub/win32/smtp_limit_test.cpp shows Winsock keeping)."""

    def __init__(self, log_path):
        self.log_path = log_path

    def connection_made(self, transport):
        self.recorder = Recorder(self.log_path)
        self.transport = transport
        asyncio.get_running_loop().call_later(1.0, transport.close)

    def data_received(self, data):
        self.recorder.write(data)


class Scripted(asyncio.Protocol):
    """A small server of our own for what aiosmtpd cannot be made to do: a
    greeting that comes late (a client that speaks before it is cut off, as
    real servers do against spam engines), and replies sent one byte at a
    time. It speaks just enough SMTP for one message and keeps the log and
    the mail the way the other servers do."""

    def __init__(self, log_path, mail_path, greet_after=0.0, byte_by_byte=False, stall=None, closed_path=None):
        self.log_path, self.mail_path = log_path, mail_path
        self.greet_after, self.byte_by_byte = greet_after, byte_by_byte
        # "reading": stops reading once DATA is answered; "handshake":
        # agrees to STARTTLS and trickles a handshake that never ends;
        # "hangup": agrees to STARTTLS and closes the connection.
        self.stall, self.closed_path = stall, closed_path

    def connection_made(self, transport):
        self.recorder = Recorder(self.log_path)
        self.transport = transport
        transport.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.greeted = False
        self.buffer = b""
        self.data = None  # the message's lines while in DATA
        self.sender, self.recipients = "", []
        self.out = asyncio.Queue()
        self.writer = asyncio.ensure_future(self.write_out())
        asyncio.get_running_loop().call_later(self.greet_after, self.greet)

    def connection_lost(self, error):
        self.writer.cancel()
        if getattr(self, "staller", None):
            self.staller.cancel()

    def start_stall(self):
        """Holds the connection for 30 s, then closes it and says so."""
        async def hold():
            if self.stall == "handshake":
                # A TLS record header announcing a long handshake message,
                # then its body, a byte at a time.
                self.transport.write(b"\x16\x03\x03\x40\x00")
            for _ in range(60):
                await asyncio.sleep(0.5)
                if self.stall == "handshake":
                    self.transport.write(b"\x02")
            open(self.closed_path, "w").close()
            self.transport.abort()

        self.staller = asyncio.ensure_future(hold())

    def greet(self):
        self.greeted = True
        self.reply("220 peer.test ready")

    def reply(self, text, close=False):
        self.out.put_nowait((text.encode() + b"\r\n", close))

    async def write_out(self):
        while True:
            data, close = await self.out.get()
            if self.byte_by_byte:
                for i in range(len(data)):
                    self.transport.write(data[i:i + 1])
                    await asyncio.sleep(0.01)
            else:
                self.transport.write(data)
            if close:
                self.transport.close()
                return

    def data_received(self, data):
        self.recorder.write(data)
        if not self.greeted:
            self.reply("554 5.5.1 Spoke before the greeting", close=True)
            self.greeted = True  # and no more replies on this connection
            self.buffer = None
            return
        if self.buffer is None:
            return
        self.buffer += data
        while self.buffer is not None and b"\r\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\r\n", 1)
            self.line(line)

    def line(self, line):
        if self.data is not None:
            if line == b".":
                head = ["sender: " + self.sender] + ["recipient: " + r for r in self.recipients]
                with open(self.mail_path, "wb") as f:
                    f.write(("\r\n".join(head) + "\r\n\r\n").encode() + b"".join(l + b"\r\n" for l in self.data))
                self.data = None
                self.reply("250 Message accepted")
            else:
                self.data.append(line[1:] if line.startswith(b".") else line)
            return
        command = line.decode(errors="replace")
        verb = command[:4].upper()
        address = command[command.find("<") + 1:command.rfind(">")] if "<" in command else ""
        if verb == "EHLO":
            offers_tls = self.stall in ("handshake", "hangup")
            self.reply("250-peer.test\r\n250-8BITMIME\r\n" + ("250-STARTTLS\r\n" if offers_tls else "") + "250 HELP")
        elif verb == "STAR" and self.stall == "hangup":
            self.reply("220 Go ahead", close=True)
            self.buffer = None
        elif verb == "STAR" and self.stall == "handshake":
            self.reply("220 Go ahead")
            self.buffer = None  # what follows is the client's handshake, not read
            self.start_stall()
        elif verb == "HELO":
            self.reply("250 peer.test")
        elif verb == "MAIL":
            self.sender = address
            self.reply("553 5.7.1 Sender refused" if address.startswith("refused") else "250 OK")
        elif verb == "RCPT":
            if address.startswith("refused"):
                self.reply("550 5.1.1 No such user")
            else:
                self.recipients.append(address)
                self.reply("250 OK")
        elif verb == "DATA":
            self.data = []
            self.reply("354 End data with <CR><LF>.<CR><LF>")
            if self.stall == "reading":
                self.transport.pause_reading()
                self.start_stall()
        elif verb == "QUIT":
            self.reply("221 Bye", close=True)
        else:
            self.reply("500 Unknown command")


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


# The TLS servers on 127.0.0.1: port, certificate, how TLS begins.
TLS_SERVERS = [(587, "localhost", "starttls"), (465, "localhost", "implicit"), (2587, "other.test", "starttls"),
               (2588, "untrusted", "starttls"), (2589, None, "none"), (2590, "stranger", "starttls"),
               (2591, "localhost", "old"), (2592, "revoked", "starttls"), (2593, "unreachable", "starttls"),
               (2596, "localhost", "asks")]
# The servers that stall, on 127.0.0.1: port, how.
STALLING_SERVERS = [(2594, "reading"), (2595, "handshake"), (2597, "hangup")]


async def listen_tls(loop, folder, servers):
    tls = make_certificates(folder)
    address = ADDRESSES["auth"]
    for port, certificate, start in TLS_SERVERS:
        base = os.path.join(folder, "%s.%d" % (address, port))
        smtp = recording(SMTP, base + ".log", base + ".inside.log")
        options = dict(hostname="peer.test", ident="test peer", authenticator=authenticate)
        context = server_context(tls, certificate, start == "old", start == "asks") if certificate else None
        if start in ("starttls", "old", "asks"):
            options.update(tls_context=context, auth_require_tls=True)
        else:  # implicit TLS is TLS all the same; "none" offers its login in the clear
            options.update(auth_require_tls=False)
        factory = lambda smtp=smtp, options=options, mail=base + ".mail": smtp(Handler(mail), **options)
        servers.append(await loop.create_server(factory, address, port, reuse_address=True,
                                                ssl=context if start == "implicit" else None))
    for port, stall in STALLING_SERVERS:
        base = os.path.join(folder, "%s.%d" % (address, port))
        factory = lambda base=base, stall=stall: Scripted(base + ".log", base + ".mail", stall=stall,
                                                          closed_path=base + ".closed")
        servers.append(await loop.create_server(factory, address, port, reuse_address=True))
    servers.append(serve_revocation_list(tls, address))


class RevocationList(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(self.server.tls, "ca.crl"), "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/pkix-crl")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *arguments):
        pass


class HttpServer:
    """The revocation list's server in a thread, closed like the others."""

    def __init__(self, tls, address):
        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer((address, REVOCATION_PORT), RevocationList)
        self.server.tls = tls
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def serve_revocation_list(tls, address):
    return HttpServer(tls, address)


async def listen_all(loop, folder, servers):
    for name, address in ADDRESSES.items():
        log = os.path.join(folder, address + ".log")
        mail = os.path.join(folder, address + ".mail")
        if name == "silent":
            factory = lambda log=log: Silent(log)
        elif name in ("slow", "bytes"):
            options = dict(greet_after=2.0) if name == "slow" else dict(byte_by_byte=True)
            factory = lambda log=log, mail=mail, options=options: Scripted(log, mail, **options)
        else:
            smtp = recording(SMTP, log)
            options = dict(hostname="peer.test", ident="test peer")
            if name == "auth":
                options.update(authenticator=authenticate, auth_require_tls=False)
            factory = lambda smtp=smtp, options=options, mail=mail: smtp(Handler(mail), **options)
        servers.append(await loop.create_server(factory, address, 25, reuse_address=True))
    await listen_tls(loop, folder, servers)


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
            probe.connect(("127.0.0.1", 587))
        except OSError:
            return
        finally:
            probe.close()
        time.sleep(0.1)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    (start if sys.argv[1] == "start" else stop)(sys.argv[2])
