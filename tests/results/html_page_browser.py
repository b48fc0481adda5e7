#!/usr/bin/env python3
"""Opens a comparison page in headless Chromium through the DevTools protocol (over
--remote-debugging-pipe, standard library only) and checks it as a person would see it:
no console error, no network request but the page itself, a full-page screenshot that
is not blank, the sorted table's first row changing when a header is clicked, no page
overflow at 360 px wide, and a printable PDF. Prints each fault and exits 1 when there
is one.

    html_page_browser.py PAGE.html SCREENSHOT.png [TOP.png]

SCREENSHOT.png gets the whole page, TOP.png (when given) the top of it at 1200 px.
The browser is QUILLBAR_CHROMIUM, else chromium or chromium-browser on PATH.
"""
import base64
import json
import os
import pathlib
import resource
import signal
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TIME_LIMIT = 60


def find_browser():
    setting = os.environ.get("QUILLBAR_CHROMIUM")
    if setting:
        return setting
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    sys.exit("No chromium on PATH (scripts/setup.sh browser installs it), nor QUILLBAR_CHROMIUM")


class Browser:
    """One browser over the DevTools pipe: commands on fd 3, replies and events on fd 4."""

    def __init__(self, executable, profile):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        arguments = [executable, "--headless=new", "--remote-debugging-pipe", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-extensions",
                     "--user-data-dir=" + profile, "about:blank"]
        # Chromium refuses to start as root with its sandbox; a user keeps it.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")

        def plumb():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)
            # A test process may run under an address-space budget; the browser is no
            # measured work and reserves far more than any budget.
            hard = resource.getrlimit(resource.RLIMIT_AS)[1]
            resource.setrlimit(resource.RLIMIT_AS, (hard, hard))

        # A group of its own, so that closing ends its helper processes too.
        self.process = subprocess.Popen(arguments, preexec_fn=plumb, pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def close(self):
        """Asks the browser to end, then ends what is left of its group, before the
        profile folder goes."""
        try:
            self.session = None
            self.send("Browser.close", session=False)
        except (OSError, EOFError, TimeoutError, RuntimeError):
            pass  # it may end before it answers
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)

    def _message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("the browser did not answer in time")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise EOFError("the browser ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=True):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            command["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(command).encode() + b"\0")
        deadline = time.monotonic() + TIME_LIMIT
        while True:
            message = self._message(deadline)
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method):
        deadline = time.monotonic() + TIME_LIMIT
        for index, event in enumerate(self.events):
            if event.get("method") == method:
                return self.events.pop(index)
        while True:
            message = self._message(deadline)
            if message.get("method") == method:
                return message
            self.events.append(message)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")


def png_pixels(data):
    """The rows of an 8-bit, non-interlaced RGB or RGBA PNG as bytes, one per row."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    position, chunks, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("a PNG of a kind this check does not read")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(chunks)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                estimate = left + up - corner
                pick = min((abs(estimate - left), 0, left), (abs(estimate - up), 1, up),
                           (abs(estimate - corner), 2, corner))[2]
                line[x] = (line[x] + pick) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def blank_reason(data):
    """Why a screenshot is blank, or None: it needs colours and ink on a tenth of its rows."""
    width, height, channels, rows = png_pixels(data)
    colours, inked = set(), 0
    for y in range(0, height, 4):
        row = rows[y]
        pixels = {row[x:x + 3] for x in range(0, width * channels, channels * 3)}
        colours |= pixels
        inked += any(pixel != b"\xff\xff\xff" for pixel in pixels)
    if len(colours) < 8:
        return f"the screenshot has only {len(colours)} colours"
    if inked * 4 < height / 10:
        return "the screenshot is nearly all white"
    return None


FIRST_ROW = ("(() => { const t = document.querySelector('.by-measure:not([hidden]) table.comparison');"
             " const r = t && t.querySelector('tbody:not(.summary) tr:not(.group)');"
             " return r ? r.cells[0].textContent : null; })()")


def header_centre(column):
    return ("(() => { const t = document.querySelector('.by-measure:not([hidden]) table.comparison');"
            f" const b = t.tHead.rows[0].cells[{column}].querySelector('button');"
            " if (!b) return null; b.scrollIntoView({block: 'center'}); const r = b.getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")


def click(browser, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        browser.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})


def check(page, screenshot, top):
    faults = []
    url = pathlib.Path(page).resolve().as_uri()
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(find_browser(), profile)
        try:
            target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
            browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                           session=False)["sessionId"]
            for domain in ("Page", "Runtime", "Log", "Network"):
                browser.send(domain + ".enable")
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 1200, "height": 900, "deviceScaleFactor": 1, "mobile": False})
            browser.send("Page.navigate", {"url": url})
            browser.wait_for("Page.loadEventFired")

            before = browser.evaluate(FIRST_ROW)
            if before is None:
                faults.append("the page shows no comparison table")
            else:
                centre = browser.evaluate(header_centre(1))
                if centre is None:
                    faults.append("the comparison table's headers have no sorting button")
                else:
                    click(browser, *centre)
                    after = browser.evaluate(FIRST_ROW)
                    if after == before:
                        faults.append(f"clicking a header left {before!r} the first row")
            browser.send("Runtime.evaluate", {"expression": "window.scrollTo(0, 0)"})
            if top:
                shot = browser.send("Page.captureScreenshot", {"format": "png"})
                pathlib.Path(top).write_bytes(base64.b64decode(shot["data"]))
            size = browser.send("Page.getLayoutMetrics")["cssContentSize"]
            shot = browser.send("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}})
            pathlib.Path(screenshot).write_bytes(base64.b64decode(shot["data"]))
            # Read back at a quarter of the size: the same picture, sixteen times fewer pixels to decode.
            small = browser.send("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 0.25}})
            reason = blank_reason(base64.b64decode(small["data"]))
            if reason:
                faults.append(reason)

            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 360, "height": 740, "deviceScaleFactor": 1, "mobile": True})
            overflow = browser.evaluate("document.documentElement.scrollWidth")
            if overflow > 360:
                faults.append(f"at 360 px the page is {overflow} px wide: something does not scroll in its box")
            pdf = base64.b64decode(browser.send("Page.printToPDF", {"printBackground": True})["data"])
            if not pdf.startswith(b"%PDF"):
                faults.append("the page does not print")

            for event in browser.events:
                method, params = event.get("method"), event.get("params", {})
                if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                    faults.append("console error: " + " ".join(str(a.get("value")) for a in params.get("args", [])))
                if method == "Runtime.exceptionThrown":
                    faults.append("script error: " + params["exceptionDetails"].get("text", ""))
                if method == "Log.entryAdded" and params["entry"].get("level") == "error":
                    faults.append("console error: " + params["entry"].get("text", ""))
                if method == "Network.requestWillBeSent" and params["request"]["url"] != url:
                    faults.append("network request: " + params["request"]["url"])
        finally:
            browser.close()
    return faults


def main(arguments):
    if len(arguments) not in (2, 3):
        sys.exit(__doc__)
    faults = check(arguments[0], arguments[1], arguments[2] if len(arguments) == 3 else None)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
