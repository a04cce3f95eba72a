#!/usr/bin/python3
"""The playground in headless Chromium, served over local HTTP and opened as a
local file: the first render, an edit that zp5-check warns about, a
configuration zp5 stops on, the plot, each example, the downloads, and the
layout at 360 px. Prints the render times and saves screenshots.

  browser_test.py --page <build>/playground --examples <source>/examples
                  --chromium PATH --chromedriver PATH --screenshots DIR
"""
import argparse
import functools
import http.server
import os
import re
import sys
import tempfile
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

WAIT_S = 20
PAUSE_S = 0.15  # the page's pause after typing before it runs again
ROW = re.compile(r"^\s*(\d+),?\t/\* ")  # a table row: entry, then its exact value
# The page starts on pwm-duty, so it comes last: choosing the shown one changes nothing.
EXAMPLES = ("ramp-header", "signed-offset", "pwm-duty")


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def start_chromium(args, profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = args.chromium
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1280,1000"):
        options.add_argument(flag)
    # Chromium will not start as root with its sandbox; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(args.chromedriver), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": str(downloads)})
    return driver


def renders(driver):
    return int(driver.execute_script("return document.body.dataset.renders || '0'"))


def wait_for_render(driver, after):
    WebDriverWait(driver, WAIT_S).until(lambda d: renders(d) > after)
    # Typing may have started a further run: wait until the page is quiet.
    time.sleep(PAUSE_S * 2)
    while driver.execute_script("return window.zp5Playground.pending"):
        time.sleep(0.05)


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).get_attribute("textContent")


def rows_of(text):
    return [int(m.group(1)) for m in map(ROW.match, text.split("\n")) if m]


def expected_output(examples, name):
    """The example's committed output file and its name."""
    ini = (examples / name / "zp5.ini").read_text()
    out_name = re.search(r"^OutFile=(.*)$", ini, re.M).group(1)
    stem, dot, ext = out_name.rpartition(".")
    return out_name, (examples / name / f"{stem}.expected.{ext}").read_bytes()


def select_line(driver, line):
    """Selects line `line` (from 1) of the editor, as a user would drag over it."""
    driver.execute_script(
        """const e = document.getElementById('ini'); const rows = e.value.split('\\n');
           let at = 0; for (let i = 0; i < arguments[0] - 1; ++i) at += rows[i].length + 1;
           e.focus(); e.setSelectionRange(at, at + rows[arguments[0] - 1].length);""", line)


def line_number(driver, prefix):
    rows = driver.find_element(By.ID, "ini").get_property("value").split("\n")
    return next(i + 1 for i, row in enumerate(rows) if row.startswith(prefix))


def type_over_line(driver, prefix, typed):
    line = line_number(driver, prefix)
    before = renders(driver)
    select_line(driver, line)
    driver.find_element(By.ID, "ini").send_keys(typed)
    wait_for_render(driver, before)
    return line


def choose_example(driver, name):
    """Chooses the example with the keyboard: the arrow keys move along the list."""
    before = renders(driver)
    select = driver.find_element(By.ID, "example")
    names = [o.get_attribute("value") for o in Select(select).options]
    steps = names.index(name) - names.index(Select(select).first_selected_option.get_attribute("value"))
    select.send_keys((Keys.ARROW_DOWN if steps > 0 else Keys.ARROW_UP) * abs(steps))
    wait_for_render(driver, before)
    check(Select(select).first_selected_option.get_attribute("value") == name, f"{name} is chosen")


def check_tab_order(driver):
    """Tab alone reaches the controls in reading order, and leaves the editor."""
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    reached = []
    for _ in range(12):
        # Keys to the page, not to an element: a file input takes send_keys as a path.
        ActionChains(driver).send_keys(Keys.TAB).perform()
        reached.append(driver.switch_to.active_element.get_attribute("id"))
    # The download of the output is disabled until a run wrote one.
    want = ["example", "open-file", "line-ends", "copy-link", "download-ini", "download-out",
            "codes-link", "ini", "stdout", "stderr"]
    check(reached[:len(want)] == want, f"the tab order: {reached}")


def check_first_render(driver, examples):
    out_name, expected = expected_output(examples, "pwm-duty")
    out = text_of(driver, "out")
    rows = [line for line in expected.decode().split("\n") if ROW.match(line)]
    check(len(rows) == 256, "the PWM example's expected file has 256 rows")
    check(rows[0] in out and rows[-1] in out, "first render: the PWM table's first and last rows")
    check(out.encode() == expected, "first render: the PWM output, byte for byte")
    check(text_of(driver, "out-name") == out_name, "first render: the output's name")
    check(text_of(driver, "status") == "0", "first render: status 0")


def check_near_key(driver):
    line = type_over_line(driver, "maxZP5=", "maxZP5 = 100")
    rows = rows_of(text_of(driver, "out"))
    check(len(rows) == 256 and set(rows) == {0}, "maxZP5 = 100: a table of zeros")
    check(text_of(driver, "status") == "0", "maxZP5 = 100: status 0")
    found = driver.find_elements(By.CSS_SELECTOR, f"#diagnostics li[data-code='near-key'][data-line='{line}']")
    check(len(found) == 1, f"maxZP5 = 100: one near-key diagnostic on line {line}")
    marked = driver.find_elements(By.CSS_SELECTOR, f"#marks .mark.warning[data-line='{line}']")
    check(len(marked) == 1, f"maxZP5 = 100: editor line {line} is marked")
    # The mark lies beside the line's number.
    number_top = driver.execute_script(
        """const g = document.getElementById('gutter'), r = document.createRange();
           const t = g.firstChild.firstChild, at = t.data.split('\\n').indexOf(String(arguments[0]));
           const before = t.data.split('\\n').slice(0, at).join('\\n').length + (at > 0 ? 1 : 0);
           r.setStart(t, before); r.setEnd(t, before + String(arguments[0]).length);
           return r.getBoundingClientRect().top;""", line)
    mark_top = driver.execute_script("return arguments[0].getBoundingClientRect().top", marked[0])
    check(abs(number_top - mark_top) <= 4, f"the mark of line {line} lies beside its number "
          f"({mark_top} against {number_top})")
    # The diagnostic's button puts the caret on its line, for the keyboard.
    found[0].find_element(By.CSS_SELECTOR, "button").send_keys(Keys.ENTER)
    start = driver.execute_script("return document.getElementById('ini').selectionStart")
    check(driver.switch_to.active_element.get_attribute("id") == "ini"
          and driver.execute_script(
              "return document.getElementById('ini').value.slice(0, arguments[0]).split('\\n').length",
              start) == line, "the diagnostic's button goes to its line")
    return line


def check_wrap(driver):
    """maxZP5=300: entries wrap past 255, which zp5-check warns about and the plot shows."""
    line = type_over_line(driver, "maxZP5 = 100", "maxZP5=300")
    found = driver.find_elements(By.CSS_SELECTOR, f"#diagnostics li[data-code='wrap'][data-line='{line}']")
    check(len(found) == 1, f"maxZP5=300: one wrap diagnostic on line {line}")
    points, wraps = plot_marks(driver)
    check(points == 256 and wraps > 0, f"maxZP5=300: 256 points ({points}) and the wrap in the plot ({wraps})")


def check_no_minzp5(driver):
    type_over_line(driver, "minZP5=", "; no lower end")
    check(text_of(driver, "status") == "3", "without minZP5=: status 3")
    check(text_of(driver, "stderr") == "Check papametrs K and maxAmpl.\n",
          "without minZP5=: the message")
    found = driver.find_elements(By.CSS_SELECTOR, "#diagnostics li[data-code='no-minzp5']")
    check(len(found) == 1 and found[0].get_attribute("data-line") == "1",
          "without minZP5=: the no-minzp5 diagnostic, about the whole file, at line 1")


def plot_marks(driver):
    """The plot's points and its wrap lines: the dots and the dashed upright
    lines inside the frame (the legend's lie outside it)."""
    return driver.execute_script("""
        const svg = document.querySelector('#plot svg');
        if (!svg) return [0, 0];
        const n = (e, a) => parseFloat(e.getAttribute(a));
        const frame = [...svg.querySelectorAll('rect')].find(r => r.getAttribute('fill') === 'none');
        const [x0, y0] = [n(frame, 'x'), n(frame, 'y')];
        const [x1, y1] = [x0 + n(frame, 'width'), y0 + n(frame, 'height')];
        const inside = (x, y) => x >= x0 && x <= x1 && y >= y0 && y <= y1;
        const points = [...svg.querySelectorAll('circle')].filter(c => inside(n(c, 'cx'), n(c, 'cy')));
        const wraps = [...svg.querySelectorAll('line[stroke-dasharray]')].filter(l =>
          n(l, 'x1') === n(l, 'x2') && inside(n(l, 'x1'), n(l, 'y1')) && inside(n(l, 'x2'), n(l, 'y2')));
        return [points.length, wraps.length];""")


def check_examples(driver, examples, downloads):
    for name in EXAMPLES:
        choose_example(driver, name)
        out_name, expected = expected_output(examples, name)
        check(text_of(driver, "out").encode() == expected, f"{name}: its expected output")
        check(text_of(driver, "status") == "0", f"{name}: status 0")
        points, wraps = plot_marks(driver)
        check(points == 256, f"{name}: the plot has 256 points, not {points}")
        # Only the signed offsets wrap (below zero, at address 128).
        check((wraps > 0) == (name == "signed-offset"), f"{name}: {wraps} wrap lines in the plot")
        check(driver.find_elements(By.CSS_SELECTOR, "#diagnostics li.warning, #diagnostics li.error") == [],
              f"{name}: no warning")
    # The downloads are the very bytes: the last example's output and configuration.
    for button, file_name, want in (("download-out", out_name, expected),
                                    ("download-ini", "zp5.ini", (examples / name / "zp5.ini").read_bytes())):
        target = downloads / file_name
        if target.exists():
            target.unlink()
        driver.find_element(By.ID, button).send_keys(Keys.ENTER)
        WebDriverWait(driver, WAIT_S).until(lambda d: target.exists() and target.read_bytes() == want)


def check_narrow(driver, shots, label):
    driver.set_window_size(360, 900)
    time.sleep(0.3)
    wide = driver.execute_script(
        "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
    check(wide <= 0, f"at 360 px the page needs no sideways scrolling ({wide} px more)")
    save_full_page(driver, shots / f"playground-360-{label}.png", 360)


def check_labels(driver):
    unnamed = driver.execute_script("""
        return [...document.querySelectorAll('button, select, textarea')].filter(e =>
          !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.textContent.trim())
          .map(e => e.id || e.outerHTML);""")
    check(unnamed == [], f"every control has a label: {unnamed}")


def save_full_page(driver, path, width):
    """A picture of the whole page, from its top, with no control in focus."""
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    height = driver.execute_script("return document.documentElement.scrollHeight")
    driver.set_window_size(width, min(height + 20, 4000))
    time.sleep(0.2)
    driver.save_screenshot(str(path))
    driver.set_window_size(1280, 1000)


def run_page(args, url, label, shots):
    # A new profile each time, and a folder for the downloads; both go after.
    with tempfile.TemporaryDirectory(prefix="zp5-browser-", ignore_cleanup_errors=True) as scratch:
        profile, downloads = Path(scratch) / "profile", Path(scratch) / "downloads"
        downloads.mkdir()
        driver = start_chromium(args, str(profile), downloads)
        try:
            check_page(driver, args, url, label, shots, downloads)
        finally:
            driver.quit()


def check_page(driver, args, url, label, shots, downloads):
    driver.get(url)
    WebDriverWait(driver, WAIT_S).until(lambda d: renders(d) >= 1)
    first = driver.execute_script("return window.zp5Playground.firstRenderAt")
    first_run = driver.execute_script("return window.zp5Playground.timings[0]")
    ready = driver.execute_script("return window.zp5Playground.moduleReadyAt")
    check_first_render(driver, args.examples)
    save_full_page(driver, shots / f"playground-{label}.png", 1280)
    check_labels(driver)
    check_tab_order(driver)
    check_near_key(driver)
    edit_run = driver.execute_script("return window.zp5Playground.timings.at(-1)")
    check_wrap(driver)
    save_full_page(driver, shots / f"playground-wrap-{label}.png", 1280)
    check_no_minzp5(driver)
    check_examples(driver, args.examples, downloads)
    check_narrow(driver, shots, label)
    errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    check(errors == [], f"no errors in the console: {errors}")
    print(f"{label}: first render {first:.0f} ms after navigation start (the module ready at "
          f"{ready:.0f} ms, then {first_run:.1f} ms for the run and its display); "
          f"re-render after an edit {edit_run:.1f} ms (after the {PAUSE_S * 1000:.0f} ms pause)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", type=Path, required=True)
    parser.add_argument("--examples", type=Path, required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--chromedriver", required=True)
    parser.add_argument("--screenshots", type=Path, required=True)
    args = parser.parse_args()
    args.screenshots.mkdir(parents=True, exist_ok=True)

    handler = functools.partial(QuietHandler, directory=str(args.page))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    passed = failed = 0
    try:
        for label, url in (("http", f"http://127.0.0.1:{server.server_port}/index.html"),
                           ("file", (args.page / "index.html").resolve().as_uri())):
            try:
                run_page(args, url, label, args.screenshots)
                passed += 1
            except Failure as failure:
                print(f"FAIL {label}: {failure}")
                failed += 1
    finally:
        server.shutdown()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


if __name__ == "__main__":
    sys.exit(main())
