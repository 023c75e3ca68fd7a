"""Headless Chromium driven over its DevTools protocol, with the network cut,
for the page's tests and its benchmark: Debian's chromium, and Debian's
websocket client (python3-websocket) to speak the protocol.

`with Browser() as browser:` starts Chromium with a fresh profile and opens
one tab, `browser.page`. Every request the tab makes is stopped there unless
it is for a file: or data: address, or for an origin the caller allows
(`page.allow`); each is recorded in `page.requests`, and each one refused in
`page.refused`. `page.call(method, **params)` sends a command and returns its
result; `page.evaluate(expression)` runs JavaScript in the page;
`page.wait(expression)` waits until it is true. `page.key(...)` and
`page.type(...)` press keys as a keyboard does (keydown, keypress, keyup)."""
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.parse
import urllib.request

import websocket


class Failure(Exception):
    pass


# Keys by name: their DOM key, code and Windows key code, the values a
# keyboard's events carry.
NAMED_KEYS = {
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Backspace": ("Backspace", "Backspace", 8, None),
    "Tab": ("Tab", "Tab", 9, None),
    "Escape": ("Escape", "Escape", 27, None),
    "Delete": ("Delete", "Delete", 46, None),
    "Insert": ("Insert", "Insert", 45, None),
    "Home": ("Home", "Home", 36, None),
    "End": ("End", "End", 35, None),
    "PageUp": ("PageUp", "PageUp", 33, None),
    "PageDown": ("PageDown", "PageDown", 34, None),
    "Left": ("ArrowLeft", "ArrowLeft", 37, None),
    "Up": ("ArrowUp", "ArrowUp", 38, None),
    "Right": ("ArrowRight", "ArrowRight", 39, None),
    "Down": ("ArrowDown", "ArrowDown", 40, None),
    **{f"F{n}": (f"F{n}", f"F{n}", 111 + n, None) for n in range(1, 13)},
}
# The Windows key codes of the punctuation keys on a US keyboard.
PUNCTUATION = {" ": (32, "Space"), "-": (189, "Minus"), "_": (189, "Minus"), ".": (190, "Period"),
               ",": (188, "Comma"), "/": (191, "Slash"), "\\": (220, "Backslash"), "=": (187, "Equal"),
               "+": (187, "Equal")}
MODIFIERS = {"Alt": 1, "Ctrl": 2, "Meta": 4, "Shift": 8}


def chromium_command():
    """Chromium on the PATH, or as COMPOUND_CHROMIUM names it."""
    found = os.environ.get("COMPOUND_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not found:
        raise Failure("no chromium on the PATH (tools/setup web installs it)")
    return found


class Page:
    """One tab, over its own DevTools connection."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.requests = []  # every address asked for
        self.refused = []  # the ones stopped
        self.exceptions = []  # scripts' uncaught exceptions and errors logged
        self.allow = set()  # origins allowed besides file: and data:
        for method in ("Page.enable", "Runtime.enable", "Network.enable", "Log.enable"):
            self.call(method)
        self.call("Fetch.enable", patterns=[{"urlPattern": "*"}])
        # Each violation of the page's content security policy, kept where
        # the tests can read it.
        self.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "window.policy_violations = [];"
            "document.addEventListener('securitypolicyviolation',"
            " (e) => window.policy_violations.push(e.violatedDirective + ' ' + e.blockedURI));"))

    def allowed(self, url):
        scheme = urllib.parse.urlsplit(url).scheme
        if scheme in ("file", "data"):
            return True
        parts = urllib.parse.urlsplit(url)
        return f"{parts.scheme}://{parts.netloc}" in self.allow

    def handle(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Fetch.requestPaused":
            url = params["request"]["url"]
            if self.allowed(url):
                self.send("Fetch.continueRequest", requestId=params["requestId"])
            else:
                self.refused.append(url)
                self.send("Fetch.failRequest", requestId=params["requestId"], errorReason="InternetDisconnected")
        elif method == "Network.requestWillBeSent":
            self.requests.append(params["request"]["url"])
        elif method == "Runtime.exceptionThrown":
            self.exceptions.append(params["exceptionDetails"].get("exception", {}).get("description")
                                   or params["exceptionDetails"].get("text"))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.exceptions.append(params["entry"]["text"])
        elif method == "Runtime.consoleAPICalled" and params["type"] == "error":
            self.exceptions.append(" ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
        else:
            self.events.append(message)
            del self.events[:-200]

    def send(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        return self.next_id

    def receive(self, ids):
        """Reads until the answers to all of `ids` are in; returns them by id."""
        answers = {}
        while len(answers) < len(ids):
            message = json.loads(self.socket.recv())
            if "id" in message:
                if message["id"] in ids:
                    if "error" in message:
                        raise Failure(f"DevTools: {message['error']}")
                    answers[message["id"]] = message.get("result", {})
            else:
                self.handle(message)
        return answers

    def call(self, method, **params):
        sent = self.send(method, **params)
        return self.receive({sent})[sent]

    def calls(self, commands):
        """Sends all `commands` ((method, params) pairs) before reading any
        answer, as a keyboard sends keys without waiting for each."""
        ids = [self.send(method, **params) for method, params in commands]
        self.receive(set(ids))

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure(f"in the page: {result['exceptionDetails'].get('exception', {}).get('description')}"
                          f" from {expression[:200]}")
        return result["result"].get("value")

    def wait(self, expression, what, timeout=30):
        """Waits until `expression` is true in the page; its last value."""
        end = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > end:
                raise Failure(f"waited {timeout} s for {what}")
            time.sleep(0.01)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    # Keys.

    @staticmethod
    def key_events(key, modifiers=()):
        """The keydown and keyup of `key`, a name from NAMED_KEYS or one
        character, with modifiers ("Ctrl", "Alt", "Shift", "Meta")."""
        mask = sum(MODIFIERS[m] for m in modifiers)
        if key in NAMED_KEYS:
            dom_key, code, key_code, text = NAMED_KEYS[key]
        else:
            dom_key, text = key, key
            if key.isascii() and key.isalpha():
                code, key_code = f"Key{key.upper()}", ord(key.upper())
            elif key.isascii() and key.isdigit():
                code, key_code = f"Digit{key}", ord(key)
            elif key in PUNCTUATION:
                key_code, code = PUNCTUATION[key]
            else:
                code, key_code = "", 0
        if mask & (MODIFIERS["Ctrl"] | MODIFIERS["Alt"] | MODIFIERS["Meta"]):
            text = None  # such a key types nothing of itself
        # keyDown, never rawKeyDown: Chromium takes a rawKeyDown of Ctrl-C
        # for its copy command, and the page never sees it.
        down = {"type": "keyDown", "key": dom_key, "code": code,
                "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code, "modifiers": mask}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        up = {"type": "keyUp", "key": dom_key, "code": code, "windowsVirtualKeyCode": key_code,
              "nativeVirtualKeyCode": key_code, "modifiers": mask}
        return [("Input.dispatchKeyEvent", down), ("Input.dispatchKeyEvent", up)]

    def key(self, key, *modifiers):
        self.calls(self.key_events(key, modifiers))

    def keys(self, *keys):
        """Presses each of `keys` in turn: a name, a character, or a tuple of
        a key and its modifiers, such as ("w", "Ctrl")."""
        events = []
        for key in keys:
            key, modifiers = (key[0], key[1:]) if isinstance(key, tuple) else (key, ())
            events += self.key_events(key, modifiers)
        self.calls(events)

    def type(self, text):
        """Types `text` key by key: a line end as Enter, a tab as Tab, DEL
        as Backspace, the other control characters as Ctrl with their letter."""
        keys = []
        for c in text:
            if c == "\n" or c == "\r":
                keys.append("Enter")
            elif c == "\t":
                keys.append("Tab")
            elif c == "\x7f":
                keys.append("Backspace")
            elif ord(c) < 0x20:
                keys.append((chr(ord(c) + 0x60), "Ctrl"))
            else:
                keys.append(c)
        self.keys(*keys)

    def close(self):
        try:
            self.socket.close()
        except OSError:
            pass


class Browser:
    """Headless Chromium with a fresh profile in a temporary folder, and one
    tab. The flags keep Chromium's own traffic off (updates, sync, the
    first-run page) and its host names unresolvable but this machine's."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="compound-chromium-")
        arguments = [chromium_command(), "--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--no-default-browser-check", "--mute-audio",
                     "--disable-dev-shm-usage",
                     "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                     f"--user-data-dir={self.folder}/profile", "--remote-debugging-port=0",
                     "--window-size=900,700", "about:blank"]
        # Chromium's sandbox will not start as root; for anyone else it stays.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        self.log = open(os.path.join(self.folder, "chromium.log"), "wb")
        self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.page = None

    def __enter__(self):
        try:
            port = self.port()
            with urllib.request.urlopen(urllib.request.Request(
                    f"http://127.0.0.1:{port}/json/new?about:blank", method="PUT"), timeout=30) as answer:
                target = json.load(answer)
            self.page = Page(target["webSocketDebuggerUrl"])
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def port(self):
        """The DevTools port, from the file Chromium writes once it listens."""
        path = os.path.join(self.folder, "profile", "DevToolsActivePort")
        end = time.monotonic() + 60
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise Failure(f"chromium ended with status {self.process.returncode}: {self.tail()}")
            if os.path.exists(path):
                with open(path, encoding="utf-8") as file:
                    lines = file.read().split()
                if lines:
                    return int(lines[0])
            time.sleep(0.05)
        raise Failure(f"chromium did not open its DevTools port: {self.tail()}")

    def tail(self):
        self.log.flush()
        with open(os.path.join(self.folder, "chromium.log"), "rb") as log:
            return log.read()[-2000:].decode(errors="replace")

    def __exit__(self, *exception):
        if self.page:
            self.page.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
