"""Development stand-in for ``kelda.server``: starts the development backend.

Started by talvo as ``python -m kelda.server --host 127.0.0.1 --port N
--desktop``. It checks the command line and replaces itself with the Node
program in backend/dev-server (built by scripts/setup), which serves the page's
mock server over WebSocket and HTTP on the given loopback host. It is not the
Kelda backend and computes no geometry.

Because the Node program takes over this very process, SIGTERM and the
supervisor's process group reach it directly; it ends at once on SIGTERM and by
itself when the process named by KELDA_PARENT_PID is gone. It also keeps the
test hook KELDA_DEV_LAUNCH_REPORT (one JSON line per start, written once it
listens, naming which launch variables were present, never their values). The
assistant's key may arrive in its environment; it is never printed, logged or
sent anywhere.
"""

import argparse
import ipaddress
import os
import shutil
import sys
from pathlib import Path

from kelda import __version__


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


DEV_SERVER = Path(__file__).resolve().parents[2] / "dev-server" / "dist" / "server.cjs"


def node_program():
    """The Node interpreter: KELDA_NODE when set, else the first node on PATH."""
    return os.environ.get("KELDA_NODE") or shutil.which("node")


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    node = node_program()
    if not node:
        sys.exit("kelda.server: Node.js is needed for the development backend and was not found")
    if not DEV_SERVER.is_file():
        sys.exit(f"kelda.server: the development backend is not built ({DEV_SERVER} is missing); run scripts/setup")
    # --expose-gc: the server runs the collector once uploads it let go of are large, so that the
    # memory they took goes back to the system when clients go quiet.
    command = [node, "--expose-gc", str(DEV_SERVER), "--host", args.host, "--port", str(args.port), "--version", __version__]
    if args.desktop:
        command.append("--desktop")
    os.execv(node, command)


if __name__ == "__main__":
    main()
