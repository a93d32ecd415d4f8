"""Development stand-in for ``kelda.server``: answers the shell's health probe.

Started by talvo as ``python -m kelda.server --host 127.0.0.1 --port N
--desktop``. It serves "GET /health" and "GET /about" on the given loopback
host and nothing else. It is not the Kelda backend and models nothing.

It ends at once on SIGTERM (taking anything it started with it) and by itself
when the process named by KELDA_PARENT_PID is gone. The assistant's key may
arrive in its environment; it is never printed, logged or sent anywhere.
"""

import argparse
import ipaddress
import json
import os
import platform
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from kelda import __version__

PARENT_POLL_SECONDS = 0.5


def parse_args(argv):
    parser = argparse.ArgumentParser(prog="kelda.server", description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--desktop", action="store_true", help="started by the desktop program")
    args = parser.parse_args(argv)
    try:
        loopback = ipaddress.ip_address(args.host).is_loopback
    except ValueError:
        loopback = False
    if not loopback:
        parser.error(f"--host must be a loopback address, not {args.host!r}")
    return args


_ending = threading.Event()


def end_now(*_):
    """Ends this process, and its process group when it leads one."""
    if _ending.is_set():
        return  # the SIGTERM this sends its own group comes back here
    _ending.set()
    if os.getpgrp() == os.getpid():
        os.killpg(0, signal.SIGTERM)
    os._exit(0)


def watch_parent():
    """Ends the process once the program that started it is gone."""
    value = os.environ.get("KELDA_PARENT_PID", "")
    if not value.isdigit():
        return

    def watch(pid):
        while True:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                end_now()
            except PermissionError:
                pass
            time.sleep(PARENT_POLL_SECONDS)

    threading.Thread(target=watch, args=(int(value),), name="parent-watch", daemon=True).start()


def report_launch(port):
    """Test hook: appends which launch variables are present (never their
    values) and when the server began to listen."""
    path = os.environ.get("KELDA_DEV_LAUNCH_REPORT")
    if not path:
        return
    present = lambda name: name in os.environ  # noqa: E731
    record = {
        "pid": os.getpid(),
        "port": port,
        "apiKey": present("KELDA_ANTHROPIC_API_KEY"),
        "keySource": present("KELDA_ANTHROPIC_KEY_SOURCE"),
        "parentPid": present("KELDA_PARENT_PID"),
        "listeningAt": round(time.time() * 1000),
    }
    with open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps(record) + "\n")


def about():
    return {
        "version": __version__,
        "assistant": None,
        "kernel": {"name": "none (development server)", "version": ""},
        "python": platform.python_version(),
        "notices": False,
        "sources": False,
    }


class Handler(BaseHTTPRequestHandler):
    server_version = "kelda-dev/" + __version__

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/health":
            self.answer(200, {"ok": True, "version": __version__})
        elif path == "/about":
            self.answer(200, about())
        else:
            self.answer(404, {"error": "not found"})

    def answer(self, status, body):
        data = json.dumps(body).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *_):
        pass


def serve(host, port):
    with ThreadingHTTPServer((host, port), Handler) as server:
        server.daemon_threads = True
        report_launch(port)
        server.serve_forever()


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    signal.signal(signal.SIGTERM, end_now)
    watch_parent()
    serve(args.host, args.port)


if __name__ == "__main__":
    main()
