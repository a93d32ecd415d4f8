"""The development stand-in as talvo starts it: its answers, its loopback
rule, and its ends (SIGTERM, the parent gone)."""

import json
import os
import signal
import socket
import subprocess
import sys
import time
import unittest
import urllib.error
import urllib.request

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
KEY = "sk-ant-never-echoed-42"
# Wide bounds: they tell "starts" from "hangs" and "ends" from "keeps running"
# on a loaded machine.
START_SECONDS = 60
END_SECONDS = 30


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(port, parent=None, host="127.0.0.1"):
    env = dict(os.environ, PYTHONPATH=SRC, KELDA_ANTHROPIC_API_KEY=KEY, KELDA_ANTHROPIC_KEY_SOURCE="keychain")
    env.pop("KELDA_DEV_LAUNCH_REPORT", None)
    if parent is not None:
        env["KELDA_PARENT_PID"] = str(parent)
    return subprocess.Popen(
        [sys.executable, "-m", "kelda.server", "--host", host, "--port", str(port), "--desktop"],
        env=env,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        start_new_session=True,
    )


def get(port, path):
    deadline = time.monotonic() + START_SECONDS
    while True:
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=5) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class StandIn(unittest.TestCase):
    def test_answers_health_and_about_and_never_its_environment(self):
        port = free_port()
        server = start(port)
        try:
            status, body = get(port, "/health")
            self.assertEqual(status, 200)
            health = json.loads(body)
            self.assertIs(health["ok"], True)
            self.assertIsInstance(health["version"], str)
            status, body = get(port, "/about")
            self.assertEqual(status, 200)
            self.assertEqual(json.loads(body)["version"], health["version"])
            status, body = get(port, "/env")
            self.assertEqual(status, 404)
        finally:
            server.send_signal(signal.SIGTERM)
            out, err = server.communicate(timeout=END_SECONDS)
        self.assertEqual(server.returncode, 0, "SIGTERM ends it at once and cleanly")
        self.assertNotIn(KEY.encode(), out + err)

    def test_refuses_a_host_that_is_not_loopback(self):
        server = start(free_port(), host="0.0.0.0")
        _, err = server.communicate(timeout=END_SECONDS)
        self.assertEqual(server.returncode, 2)
        self.assertIn(b"loopback", err)

    def test_ends_with_its_group_when_the_parent_is_gone(self):
        parent = subprocess.Popen(["sleep", "600"])
        port = free_port()
        server = start(port, parent=parent.pid)
        try:
            self.assertEqual(get(port, "/health")[0], 200)
            parent.kill()
            parent.wait()
            server.wait(timeout=END_SECONDS)
        finally:
            if server.poll() is None:
                server.kill()
            server.communicate()
        self.assertEqual(server.returncode, 0)


if __name__ == "__main__":
    unittest.main()
