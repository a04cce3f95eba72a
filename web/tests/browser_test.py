#!/usr/bin/python3
"""The playground in headless Chromium, served over local HTTP and opened as a
local file: the first render, an edit that zp5-check warns about, a
configuration zp5 stops on, the plot, each example, the downloads, and the
layout at 360 px. Prints the render times and saves screenshots.

  browser_test.py --page <build>/playground --examples <source>/examples
                  --chromium PATH --chromedriver PATH --screenshots DIR
"""
import argparse
import base64
import functools
import http.server
import os
import re
import sys
import tarfile
import tempfile
import threading
import time
import zlib
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

WAIT_S = 20
# How often a wait looks again: the page answers in tens of milliseconds,
# and WebDriverWait's own half second would be most of the test's time.
POLL_S = 0.02
PAUSE_S = 0.15  # the page's longest pause after typing before it runs again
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
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: renders(d) > after)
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


def editor_text(driver):
    return driver.execute_script("return window.zp5Playground.view.state.doc.toString()")


def select_line(driver, line):
    """Selects line `line` (from 1) of the editor, as a user would drag over it."""
    driver.execute_script(
        """const v = window.zp5Playground.view, l = v.state.doc.line(arguments[0]);
           v.focus(); v.dispatch({selection: {anchor: l.from, head: l.to}});""", line)


def line_number(driver, prefix):
    rows = editor_text(driver).split("\n")
    return next(i + 1 for i, row in enumerate(rows) if row.startswith(prefix))


def type_over_line(driver, prefix, typed):
    line = line_number(driver, prefix)
    before = renders(driver)
    select_line(driver, line)
    ActionChains(driver).send_keys(typed).perform()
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


FOCUS_SHOWN = """
    const e = document.activeElement;
    const drawn = e.id === 'open-file' ? document.querySelector('label[for=open-file]')
                                       : e.closest('.cm-editor') || e;
    const style = getComputedStyle(drawn);
    return [e.id || e.tagName + '.' + e.className,
            style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2];"""


def check_tab_order(driver):
    """Tab alone reaches the controls in reading order, each with its focus
    drawn, and leaves the editor."""
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    reached = []
    unshown = []
    for _ in range(24):
        # Keys to the page, not to an element: a file input takes send_keys as a path.
        ActionChains(driver).send_keys(Keys.TAB).perform()
        name, shown = driver.execute_script(FOCUS_SHOWN)
        if name == "BODY.":
            break  # past the last control
        reached.append(name)
        if not shown:
            unshown.append(name)
    check(unshown == [], f"every control reached by Tab shows its focus: not {unshown}")
    # The download of the output is disabled until a run wrote one.
    want = ["example", "open-file", "line-ends", "copy-link", "download-ini", "download-out",
            "export-test", "codes-link", "ini", "stdout", "stderr"]
    check(reached[:len(want)] == want, f"the tab order: {reached}")


def check_axe(driver, axe, label):
    """axe-core finds no violation at 1280 and 360 px, light and dark, with
    findings shown in the editor and the list."""
    type_over_line(driver, "maxZP5=", "maxZP5 = 300")
    driver.execute_script("document.activeElement.blur()")
    driver.set_script_timeout(60)
    found = []
    try:
        for width in (1280, 360):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": width, "height": 900, "deviceScaleFactor": 1,
                                    "mobile": width < 500})
            for scheme in ("light", "dark"):
                driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                       {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
                time.sleep(0.2)
                if not driver.execute_script("return typeof axe !== 'undefined'"):
                    driver.execute_script(axe)
                result = driver.execute_async_script(
                    "axe.run(document, {resultTypes: ['violations']}).then(arguments[arguments.length - 1])")
                found += [f"{width} px {scheme}: {v['id']} ({v['impact']}): "
                          f"{[n['target'] for n in v['nodes']][:3]}" for v in result["violations"]]
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    type_over_line(driver, "maxZP5 = 300", "maxZP5=100")
    check(found == [], f"axe-core: {found}")
    print(f"{label}: axe-core: no violations at 1280 and 360 px, light and dark")


def check_first_render(driver, examples):
    out_name, expected = expected_output(examples, "pwm-duty")
    out = text_of(driver, "out")
    rows = [line for line in expected.decode().split("\n") if ROW.match(line)]
    check(len(rows) == 256, "the PWM example's expected file has 256 rows")
    check(rows[0] in out and rows[-1] in out, "first render: the PWM table's first and last rows")
    check(out.encode() == expected, "first render: the PWM output, byte for byte")
    check(text_of(driver, "out-name") == out_name, "first render: the output's name")
    check(text_of(driver, "status") == "0", "first render: status 0")
    # Lines as a person counts them: a final line break starts no ninth line.
    check(text_of(driver, "doc-info") == "203 bytes, 8 lines", f"the size: {text_of(driver, 'doc-info')!r}")


def check_near_key(driver):
    line = type_over_line(driver, "maxZP5=", "maxZP5 = 100")
    rows = rows_of(text_of(driver, "out"))
    check(len(rows) == 256 and set(rows) == {0}, "maxZP5 = 100: a table of zeros")
    check(text_of(driver, "status") == "0", "maxZP5 = 100: status 0")
    found = driver.find_elements(By.CSS_SELECTOR, f"#diagnostics li[data-code='near-key'][data-line='{line}']")
    check(len(found) == 1, f"maxZP5 = 100: one near-key diagnostic on line {line}")
    marked = driver.find_elements(By.CSS_SELECTOR, f".cm-zp5-marks .mark.warning[data-line='{line}']")
    check(len(marked) == 1, f"maxZP5 = 100: editor line {line} is marked in the gutter")
    # The mark lies beside the line's number, and the line itself is marked
    # and its finding underlined.
    tops = driver.execute_script(
        """const n = [...document.querySelectorAll('.cm-lineNumbers .cm-gutterElement')]
             .find(e => e.textContent === String(arguments[0]));
           const v = window.zp5Playground.view, line = v.state.doc.line(arguments[0]);
           const row = v.domAtPos(line.from).node;
           const row_el = row.nodeType === 1 ? row.closest('.cm-line') : row.parentElement.closest('.cm-line');
           return [n.getBoundingClientRect().top, arguments[1].getBoundingClientRect().top,
                   row_el.getBoundingClientRect().top, row_el.className,
                   !!row_el.querySelector('.cm-lintRange-warning')];""", line, marked[0])
    check(abs(tops[0] - tops[1]) <= 4 and abs(tops[0] - tops[2]) <= 4,
          f"the mark of line {line} lies beside its number and its line ({tops})")
    check("cm-zp5-line warning" in tops[3] and tops[4], f"line {line} is marked and underlined: {tops}")
    # The diagnostic's button puts the caret on its line, for the keyboard.
    found[0].find_element(By.CSS_SELECTOR, "button").send_keys(Keys.ENTER)
    check(driver.switch_to.active_element.get_attribute("id") == "ini"
          and driver.execute_script(
              "const v = window.zp5Playground.view; return v.state.doc.lineAt(v.state.selection.main.head).number")
          == line, "the diagnostic's button goes to its line")
    return line


def check_wrap(driver):
    """maxZP5=300: entries wrap past 255, which zp5-check warns about and the
    plot shows, within 200 ms of the last keystroke, the pause included."""
    driver.execute_script(
        "document.addEventListener('keydown', () => { window.lastKey = performance.now(); }, true)")
    line = type_over_line(driver, "maxZP5 = 100", "maxZP5=300")
    after = driver.execute_script("return window.zp5Playground.lastRenderAt - window.lastKey")
    check(0 < after <= 200, f"maxZP5=300: the result {after:.0f} ms after the last keystroke")
    print(f"an example edited: the result {after:.0f} ms after the last keystroke")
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
    check(len(found) == 1 and found[0].get_attribute("data-whole-file") == "true"
          and found[0].find_element(By.CSS_SELECTOR, ".where").text == "zp5.ini",
          "without minZP5=: the no-minzp5 diagnostic, about the whole file")
    # A finding about the whole file marks no line: the OutFile= line stays unmarked.
    check(driver.find_elements(By.CSS_SELECTOR, ".cm-zp5-marks .mark[data-line='1'], .cm-zp5-line") == [],
          "without minZP5=: line 1 is not marked")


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
    check_export(driver, downloads, (examples / name / "zp5.ini").read_bytes(), out_name, expected)
    for button, file_name, want in (("download-out", out_name, expected),
                                    ("download-ini", "zp5.ini", (examples / name / "zp5.ini").read_bytes())):
        target = downloads / file_name
        if target.exists():
            target.unlink()
        driver.find_element(By.ID, button).send_keys(Keys.ENTER)
        WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: target.exists() and target.read_bytes() == want)


def exported(driver, downloads):
    """The files of "Export as a test", by name within its folder."""
    archive = download_bytes(driver, downloads, "export-test", "zp5-table.tar")
    with tarfile.open(fileobj=__import__("io").BytesIO(archive)) as t:
        return {m.name: t.extractfile(m).read() for m in t.getmembers()}


def check_export(driver, downloads, ini, out_name, expected):
    """Export as a test: the configuration's very bytes, the output as
    expected and a CMakeLists.txt whose zp5_add_table checks it (built
    against the package by consumer.playground-export)."""
    files = exported(driver, downloads)
    stem, dot, ext = out_name.rpartition(".")
    copy = f"{stem}.expected.{ext}" if dot else f"{out_name}.expected"
    check(sorted(files) == sorted(["zp5-table/zp5.ini", f"zp5-table/{copy}", "zp5-table/CMakeLists.txt"]),
          f"the export's files: {sorted(files)}")
    check(files["zp5-table/zp5.ini"] == ini, "the export: the configuration's very bytes")
    check(files[f"zp5-table/{copy}"] == expected, "the export: the output as expected")
    check(f"zp5_add_table(zp5_table zp5.ini CHECK_AGAINST {copy})".encode() in files["zp5-table/CMakeLists.txt"],
          "the export: its CMakeLists.txt checks the table")


def check_narrow(driver, shots, label):
    """At 360 px: no sideways scrolling, the plot (legend and all) within its
    column, nothing in it scrolled sideways either."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 360, "height": 800, "deviceScaleFactor": 1, "mobile": True})
    try:
        time.sleep(0.3)
        wide = driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        check(wide <= 0, f"at 360 px the page needs no sideways scrolling ({wide} px more)")
        plot = driver.execute_script("""
            const svg = document.querySelector('#plot svg'), box = document.getElementById('plot');
            if (!svg) return null;
            const s = svg.getBoundingClientRect(), p = box.getBoundingClientRect();
            const legend = [...svg.querySelectorAll('text')].map(t => t.getBoundingClientRect().right);
            return [s.left, s.right, p.left, p.right, Math.max(...legend), box.scrollWidth - box.clientWidth];""")
        check(plot is not None and plot[0] >= plot[2] - 0.5 and plot[1] <= plot[3] + 0.5
              and plot[4] <= plot[3] + 0.5 and plot[5] <= 0,
              f"at 360 px the plot and its legend fit their column: {plot}")
        # Its words are drawn larger than the picture's own (7 px high here),
        # and none covers another.
        boxes = driver.execute_script("""
            return [...document.querySelectorAll('#plot svg text')].map(t => {
              const r = t.getBoundingClientRect(); return [t.textContent, r.left, r.right, r.top, r.bottom]; });""")
        small = [(b[0], round(b[4] - b[3], 1)) for b in boxes if b[4] - b[3] < 8.5]
        check(boxes and small == [], f"at 360 px the plot's words are 8.5 px high or more: {small}")
        covered = [(a[0], b[0]) for i, a in enumerate(boxes) for b in boxes[i + 1:]
                   if a[1] < b[2] and b[1] < a[2] and a[3] < b[4] and b[3] < a[4]]
        check(covered == [], f"at 360 px no word of the plot covers another: {covered}")
        driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
        driver.save_screenshot(str(shots / f"playground-360-top-{label}.png"))
        driver.execute_script("document.getElementById('diagnostics-heading').scrollIntoView()")
        driver.save_screenshot(str(shots / f"playground-360-plot-{label}.png"))
        driver.execute_script("window.scrollTo(0, 0)")
        height = driver.execute_script("return document.documentElement.scrollHeight")
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 360, "height": min(height, 4000), "deviceScaleFactor": 1,
                                "mobile": True})
        time.sleep(0.3)
        driver.save_screenshot(str(shots / f"playground-360-{label}.png"))
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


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


def set_text(driver, value):
    """Puts `value` into the editor as typing would, and waits for its run."""
    before = renders(driver)
    driver.execute_script(
        """const v = window.zp5Playground.view;
           v.dispatch({changes: {from: 0, to: v.state.doc.length, insert: arguments[0]},
                       userEvent: 'input.type'});""", value)
    wait_for_render(driver, before)


def wait_quiet(driver, before):
    WebDriverWait(driver, 60, poll_frequency=POLL_S).until(lambda d: renders(d) > before)
    WebDriverWait(driver, 60, poll_frequency=POLL_S).until(
        lambda d: not d.execute_script("return window.zp5Playground.pending"))


def download_bytes(driver, downloads, button, file_name):
    target = downloads / file_name
    if target.exists():
        target.unlink()
    driver.execute_script("document.getElementById(arguments[0]).click()", button)
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: target.exists() and target.stat().st_size > 0)
    time.sleep(0.2)  # the download's last bytes
    return target.read_bytes()


def notice(driver):
    return driver.execute_script(
        "return document.getElementById('notice').hidden ? '' :"
        " document.getElementById('notice-text').textContent")


def selector_shows(driver):
    return driver.execute_script(
        "const s = document.getElementById('example'); return s.options[s.selectedIndex].textContent")


def check_codes(driver):
    """The list of codes: every code of zp5-check's table, each explained,
    and a finding's code leads to its entry."""
    codes = driver.execute_script("""
        return [...document.querySelectorAll('#code-list dt')].map(t =>
          [t.id, t.nextElementSibling.textContent, t.textContent])""")
    check(len(codes) == driver.execute_script("return window.zp5Playground.codes") and len(codes) >= 20,
          f"the list holds every code ({len(codes)})")
    unexplained = [c for c, about, head in codes
                   if len(about) < 20 or re.fullmatch(r"\S+ (error|warning|note): .{10,}", head) is None]
    check(unexplained == [], f"every code is summed up and explained: {unexplained}")
    heads = dict((c, head) for c, _, head in codes)
    check(heads.get("code-wrap") == "wrap warning: entries wrap modulo 256",
          f"the summary is the code table's: {heads.get('code-wrap')!r}")
    near = dict((c, about) for c, about, _ in codes).get("code-near-key", "")
    check("white space before" in near and "\\" not in near and ".B" not in near,
          f"near-key's explanation is the manual page's text: {near!r}")


def check_finding_links(driver):
    link = driver.find_element(By.CSS_SELECTOR, "#diagnostics li[data-code='near-key'] a.code")
    check(link.get_attribute("hash") == "#code-near-key", "a finding links to its code's entry")
    link.send_keys(Keys.ENTER)
    check(driver.execute_script("return location.hash") == "#code-near-key"
          and driver.execute_script("return document.querySelector(':target').id") == "code-near-key",
          "the link leads to the entry")
    check(driver.execute_script("return document.getElementById('codes').open")
          and driver.find_element(By.ID, "code-near-key").is_displayed(), "the entry is shown")
    driver.execute_script("history.replaceState(null, '', location.href.split('#')[0])")


def check_no_table(driver):
    """A run that writes no row: a short text in place of the plot."""
    check(driver.find_elements(By.CSS_SELECTOR, "#plot svg") == [], "no table: no plot drawn")
    said = text_of(driver, "plot")
    check(said.startswith("No plot: zp5 writes no table") and "stops" in said,
          f"no table: the plot says so: {said!r}")


def check_plot_tells(driver):
    """Each point tells its address, entry and exact value, as the output's
    rows do; the pointer's readout names the nearest; the exact values'
    line lies over the dots."""
    titles = driver.execute_script(
        "return [...document.querySelectorAll('#plot svg circle title')].map(t => t.textContent)")
    check(len(titles) == 256, f"256 titled points ({len(titles)})")
    rows = [line for line in text_of(driver, "out").split("\n") if ROW.match(line)]
    for adr in (0, 77, 255):
        entry, exact = re.match(r"^\s*(\d+),?\t/\* (\S+)\t\*/$", rows[adr]).groups()
        check(titles[adr] == f"address {adr}: entry {entry}, exact value {exact}",
              f"point {adr}: {titles[adr]!r} against the row {rows[adr]!r}")
    order = driver.execute_script("""
        const all = [...document.querySelectorAll('#plot svg *')];
        const dots = all.filter(e => e.matches('circle') && e.querySelector('title'));
        return [all.indexOf(dots.at(-1)), all.indexOf(document.querySelector('#plot svg polyline'))]""")
    check(order[0] < order[1], f"the exact values' line is drawn over the dots {order}")
    dots = driver.find_elements(By.CSS_SELECTOR, "#plot svg circle")
    for adr in (200, 3):
        ActionChains(driver).move_to_element(dots[adr]).perform()
        said = text_of(driver, "readout")
        check(said == titles[adr], f"the pointer over point {adr} reads it: {said!r}")


def check_statuses(driver):
    """The names native zp5 cannot create in a folder holding zp5.ini alone."""
    for name in (".", "..", "t.c/", "missing/t.c", "zp5.ini/t.c"):
        set_text(driver, f"OutFile={name}\nmaxZP5=100\nminZP5=0\n")
        check(text_of(driver, "status") == "2", f"OutFile={name}: status 2")
        check(text_of(driver, "stderr") == "Cannot open output file.\n", f"OutFile={name}: the message")
        check(driver.find_element(By.ID, "download-out").get_property("disabled"),
              f"OutFile={name}: no download")
        check("cannot be created" in text_of(driver, "explain"), f"OutFile={name}: zp5-check agrees")
    set_text(driver, "OutFile=./t.c\nmaxZP5=100\nminZP5=0\n")
    check(text_of(driver, "status") == "0" and text_of(driver, "out-name") == "./t.c", "OutFile=./t.c: written")


def check_kept(driver, examples):
    """The text comes back on reload; an example replaces edited text only
    with an undo; the selector says the text was edited."""
    set_text(driver, "OutFile=kept.c\nmaxZP5=7\nminZP5=0")
    check(selector_shows(driver) == "pwm-duty (edited)", f"the selector: {selector_shows(driver)!r}")
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(
        lambda d: d.execute_script("return window.zp5Playground.kept") == "Kept in this browser.")
    driver.refresh()
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: renders(d) >= 1)
    check(editor_text(driver) == "OutFile=kept.c\nmaxZP5=7\nminZP5=0",
          "after a reload: the edited text")
    check(text_of(driver, "out-name") == "kept.c", "after a reload: its run")
    check(selector_shows(driver) == "pwm-duty (edited)", "after a reload: still shown as edited")
    choose = "const s = document.getElementById('example'); s.value = arguments[0]; s.dispatchEvent(new Event('change'))"
    before = renders(driver)
    driver.execute_script(choose, "ramp-header")
    wait_for_render(driver, before)
    check(selector_shows(driver) == "ramp-header", "the example is chosen")
    check("Replaced your text" in notice(driver), f"replacing edited text says so: {notice(driver)!r}")
    before = renders(driver)
    driver.find_element(By.ID, "undo").click()
    wait_for_render(driver, before)
    check(editor_text(driver) == "OutFile=kept.c\nmaxZP5=7\nminZP5=0"
          and selector_shows(driver) == "pwm-duty (edited)", "undo brings the edited text back")
    # An unedited example is replaced without a word.
    driver.execute_script(choose, "pwm-duty")
    wait_for_render(driver, renders(driver) - 1)
    before = renders(driver)
    driver.execute_script(choose, "signed-offset")
    wait_for_render(driver, before)
    check(notice(driver) == "", "an unedited example is replaced silently")


def check_link(driver, downloads):
    """A link restores the bytes exactly: CR LF, no final line break; one too
    large says so."""
    bytes_ = b"OutFile=link.c\r\nCString=// \xc3\xa4\r\nmaxZP5=255\r\nminZP5=0\r\nCString=}"
    set_text(driver, bytes_.decode().replace("\r\n", "\n"))
    select = Select(driver.find_element(By.ID, "line-ends"))
    before = renders(driver)
    select.select_by_visible_text("CR LF")
    wait_for_render(driver, before)
    check(download_bytes(driver, downloads, "download-ini", "zp5.ini") == bytes_,
          "CR LF chosen: the download has CR LF")
    check(text_of(driver, "out").startswith("// \u00e4\n"), "CR LF chosen: the run reads CR LF lines")
    driver.find_element(By.ID, "copy-link").click()
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: d.find_element(By.ID, "link").get_property("value"))
    link = driver.find_element(By.ID, "link").get_property("value")
    version = driver.execute_script("return window.zp5Playground.version")
    check("#zp5=" in link and re.fullmatch(r"[A-Za-z0-9_-]+&v=" + re.escape(version),
                                            link.split("#zp5=")[1]),
          f"the link: base64url in the fragment, then the version {version}: {link[:80]}")
    set_text(driver, "OutFile=other.c\nmaxZP5=1\nminZP5=0\n")
    driver.get(link)
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: selector_shows(d) == "from a link")
    time.sleep(PAUSE_S)
    check(download_bytes(driver, downloads, "download-ini", "zp5.ini") == bytes_,
          "the link opened: the very bytes, CR LF and no final line break")
    check(select_value(driver, "line-ends") == "crlf", "the link opened: CR LF shown")
    check(driver.execute_script("return location.hash") == "", "the fragment is dropped once read")
    check("in place of your kept text" in notice(driver), "the kept text it replaced can come back")
    check(exported(driver, downloads)["zp5-table/zp5.ini"] == bytes_, "exported: CR LF and no final line break")
    check("version" not in notice(driver), f"a link of this version says no more: {notice(driver)!r}")
    # A link of another version, and one from before links said theirs, open and say so.
    data = link.split("#zp5=")[1].split("&v=")[0]
    for fragment, said in ((f"#zp5={data}&v=0.9.0", f"made with zp5 0.9.0; this page runs zp5 {version}"),
                           (f"#zp5={data}", "does not say which version of zp5 made it")):
        set_text(driver, "OutFile=other.c\nmaxZP5=1\nminZP5=0\n")
        driver.execute_script("location.hash = arguments[0]", fragment)
        WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: said in notice(d))
        check(download_bytes(driver, downloads, "download-ini", "zp5.ini") == bytes_,
              f"{fragment[:20]}…: the very bytes")
    check_embed(driver, link, bytes_)
    # Random text does not compress: beyond what a link holds.
    import random
    rng = random.Random(25)
    big = "".join(f"CString={rng.getrandbits(64):016x}\n" for _ in range(8000))
    set_text(driver, "OutFile=big.c\nmaxZP5=1\nminZP5=0\n" + big)
    driver.find_element(By.ID, "copy-link").click()
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: "Too large for a link" in notice(d))
    check(not driver.find_element(By.ID, "link-row").is_displayed(), "too large: no link shown")
    before = renders(driver)
    Select(driver.find_element(By.ID, "line-ends")).select_by_visible_text("LF")
    wait_for_render(driver, before)


def inflating_link(head, chunk, count):
    """A link's fragment whose configuration is `head` and then `chunk`
    `count` times, made without compressing it all: after a full flush
    deflate starts afresh, so one chunk's compressed bytes repeat."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    first = packer.compress(head) + packer.flush(zlib.Z_FULL_FLUSH)
    each = packer.compress(chunk) + packer.flush(zlib.Z_FULL_FLUSH)
    packed = first + each * count + packer.flush(zlib.Z_FINISH)
    return "#zp5=" + base64.urlsafe_b64encode(packed).decode().rstrip("=")


def check_link_cap(driver, label):
    """A link may expand to 16 MB: crafted links of 64 MB, 512 MB and 1.4 GB
    (1.8 M characters) are refused with a notice, leaving the text as it was
    and no main-thread task over 200 ms; one of 10 MB opens as the file does."""
    set_text(driver, "OutFile=before.c\nmaxZP5=1\nminZP5=0\n")
    measured = []
    head = b"OutFile=big.c\nmaxZP5=100\nminZP5=0\nCString="
    for megabytes in (64, 512, 1400):
        fragment = inflating_link(head, b"x" * 1_000_000, megabytes)
        driver.execute_script("document.getElementById('notice').hidden = true")
        before = renders(driver)
        watch_long_tasks(driver)
        started = time.monotonic()
        driver.execute_script("location.hash = arguments[0]", fragment)
        WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: "was not opened" in notice(d))
        took = time.monotonic() - started
        time.sleep(0.3)
        longest = longest_task(driver)
        said = notice(driver)
        check("more than 16,000,000 bytes" in said and "Open the file instead" in said,
              f"{megabytes} MB link: the notice {said!r}")
        check(renders(driver) == before and editor_text(driver).startswith("OutFile=before.c\n")
              and text_of(driver, "out-name") == "before.c", f"{megabytes} MB link: nothing half-made")
        check(driver.execute_script("return location.hash") == "", f"{megabytes} MB link: the fragment goes")
        check(longest <= 200, f"{label}: a {megabytes} MB link, a main-thread task of {longest:.0f} ms")
        measured.append(f"{megabytes} MB ({len(fragment):,} characters) refused in {took:.2f} s, "
                        f"longest task {task_text(longest)}")
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    within = b"OutFile=big.c\nmaxZP5=100\nminZP5=0\n" + b"CString=x\n" * 1_000_000
    fragment = "#zp5=" + base64.urlsafe_b64encode(packer.compress(within) + packer.flush()).decode().rstrip("=")
    before = renders(driver)
    watch_long_tasks(driver)
    driver.execute_script("location.hash = arguments[0]", fragment)
    wait_quiet(driver, before)
    time.sleep(0.5)
    longest = longest_task(driver)
    check(text_of(driver, "doc-info").startswith("10.0 MB, 1,000,003 lines")
          and text_of(driver, "out-name") == "big.c", f"a 10 MB link opens: {text_of(driver, 'doc-info')}")
    check(longest <= 200, f"{label}: a 10 MB link, a main-thread task of {longest:.0f} ms")
    measured.append(f"10 MB opened, longest task {task_text(longest)}")
    print(f"{label}: links: " + "; ".join(measured))


def check_embed(driver, link, bytes_):
    """#embed with a link: the configuration, its status, output and plot,
    read-only, the rest of the page hidden, nothing kept in this browser;
    #embed alone: the first example."""
    page = link.split("#")[0]
    kept = driver.execute_script("return localStorage.getItem('zp5-playground.bytes')")
    for fragment, text, out_name in (("#embed&" + link.split("#")[1], bytes_.decode().replace("\r\n", "\n"),
                                      "link.c"),
                                     ("#embed", None, "pwm_duty.c")):
        driver.get("about:blank")
        driver.get(page + fragment)
        WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: renders(d) >= 1)
        time.sleep(PAUSE_S)
        check(driver.execute_script("return document.body.classList.contains('embed')"), f"{fragment[:12]}: embedded")
        check(driver.execute_script("return window.zp5Playground.view.state.readOnly") is True,
              f"{fragment[:12]}: read-only")
        if text is not None:
            check(editor_text(driver) == text, f"{fragment[:12]}: the link's configuration")
        check(text_of(driver, "out-name") == out_name and driver.find_elements(By.CSS_SELECTOR, "#plot svg"),
              f"{fragment[:12]}: its output and plot")
        shown = driver.execute_script("""return ['.toolbar', '.diagnostics-panel', '.compare-panel', '#codes',
            '#out', '#plot', '#editor'].map(s => document.querySelector(s).offsetParent !== null)""")
        check(shown == [False, False, False, False, True, True, True], f"{fragment[:12]}: the compact layout {shown}")
        check(driver.execute_script("return location.hash") == fragment, f"{fragment[:12]}: the fragment stays")
        opens = driver.find_element(By.ID, "open-in-playground").get_attribute("href")
        check("embed" not in opens and (text is None or opens == link),
              f"{fragment[:12]}: Open in the playground leads to {opens[:60]}")
    time.sleep(0.5)
    check(driver.execute_script("return localStorage.getItem('zp5-playground.bytes')") == kept,
          "an embedded page keeps nothing in this browser")
    driver.get(page)
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: renders(d) >= 1)


def select_value(driver, element_id):
    return driver.find_element(By.ID, element_id).get_property("value")


def check_open_and_drop(driver, scratch):
    """A file opened with the control and one dropped on the page."""
    path = scratch / "opened.ini"
    path.write_bytes(b"OutFile=opened.c\r\nmaxZP5=10\r\nminZP5=0\r\n")
    before = renders(driver)
    driver.find_element(By.ID, "open-file").send_keys(str(path))
    wait_for_render(driver, before)
    check(text_of(driver, "out-name") == "opened.c" and select_value(driver, "line-ends") == "crlf",
          "a file opened: its run, its CR LF")
    check(selector_shows(driver) == "opened.ini", f"the selector names the file: {selector_shows(driver)!r}")
    before = renders(driver)
    driver.execute_script("""
        const data = new DataTransfer();
        data.items.add(new File(['OutFile=dropped.c\\nmaxZP5=1\\nminZP5=0\\n'], 'dropped.ini'));
        document.querySelector('main').dispatchEvent(
          new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));""")
    wait_for_render(driver, before)
    check(text_of(driver, "out-name") == "dropped.c", "a file dropped: its run")
    check("Opened dropped.ini in place of your text" in notice(driver), "the opened file replaced can come back")


def watch_long_tasks(driver):
    """From now on, the longest main-thread task (Chromium reports those over 50 ms)."""
    driver.execute_script("""
        window.longest = 0;
        window.observer = new PerformanceObserver(list => {
          for (const e of list.getEntries()) window.longest = Math.max(window.longest, e.duration);
        });
        window.observer.observe({entryTypes: ['longtask']});""")


def longest_task(driver):
    return driver.execute_script("window.observer.disconnect(); return window.longest")


def frame(driver):
    """Waits for the page's next frame and the tasks queued before it."""
    driver.execute_async_script(
        "const done = arguments[0]; requestAnimationFrame(() => setTimeout(done, 0))")


def task_text(longest):
    return f"{longest:.0f} ms" if longest > 0 else "none over 50 ms"


def check_big_edits(driver, label, measured):
    """In a 10 MB document: typing, scrolling and applying a fix leave no
    main-thread task over 50 ms, and the result follows within 1 s of the
    last keystroke."""
    driver.execute_script("""
        window.lastKey = 0;
        document.addEventListener('keydown', e => { window.lastKey = performance.now(); }, true);
        const v = window.zp5Playground.view;
        v.focus(); v.dispatch({selection: {anchor: v.state.doc.length}, scrollIntoView: true});""")
    frame(driver)
    watch_long_tasks(driver)
    before = renders(driver)
    for key in "CString=x":
        ActionChains(driver).send_keys(key).perform()
    wait_quiet(driver, before)
    time.sleep(0.5)
    longest = longest_task(driver)
    after = driver.execute_script("return window.zp5Playground.lastRenderAt - window.lastKey")
    check(editor_text(driver).endswith("\nCString=x"), "typed at the end of 10 MB")
    check(longest <= 50, f"{label}: typing in 10 MB, a main-thread task of {longest:.0f} ms")
    check(0 < after <= 1000, f"{label}: the result {after:.0f} ms after the last keystroke in 10 MB")
    measured.append(f"typing in 10 MB: longest task {task_text(longest)}, result {after:.0f} ms after "
                    "the last keystroke")
    watch_long_tasks(driver)
    for at in (0.5, 0.25, 0.75, 0.0):
        driver.execute_script(
            "const s = window.zp5Playground.view.scrollDOM; s.scrollTop = arguments[0] * s.scrollHeight",
            at)
        frame(driver)
    shown = driver.execute_script("return document.querySelectorAll('.cm-line').length")
    longest = longest_task(driver)
    check(longest <= 50, f"{label}: scrolling 10 MB, a main-thread task of {longest:.0f} ms")
    check(0 < shown < 100, f"{label}: the editor draws the lines in view ({shown})")
    measured.append(f"scrolling: longest task {task_text(longest)}")
    line = int(driver.find_element(By.CSS_SELECTOR, "#diagnostics li[data-code='near-key']")
               .get_attribute("data-line"))
    watch_long_tasks(driver)
    before = renders(driver)
    driver.find_element(By.CSS_SELECTOR, "#diagnostics li[data-code='near-key'] button.apply").click()
    wait_quiet(driver, before)
    time.sleep(0.5)
    longest = longest_task(driver)
    fixed = driver.execute_script(
        "return window.zp5Playground.view.state.doc.line(arguments[0]).text", line)
    check(re.fullmatch(r"maxZP5=\d+", fixed), f"the fix in 10 MB: line {line} reads {fixed!r}")
    check(longest <= 50, f"{label}: a fix in 10 MB, a main-thread task of {longest:.0f} ms")
    measured.append(f"a fix: longest task {task_text(longest)}")


def check_paste(driver, label, measured):
    """10 MB pasted into the editor: no main-thread task over 400 ms, the
    pasted lines edited as any other, the result within seconds."""
    set_text(driver, "")
    watch_long_tasks(driver)
    before = renders(driver)
    took = driver.execute_async_script("""
        const done = arguments[0], v = window.zp5Playground.view;
        const lines = ['OutFile=pasted.c', 'maxZP5=100', 'minZP5=0'];
        for (let i = 0; lines.length < 725000; ++i) lines.push('CString=' + i);
        const data = new DataTransfer();
        data.setData('text/plain', lines.join('\\r\\n') + '\\r\\n');
        setTimeout(() => {
          const started = performance.now();
          v.focus();
          v.contentDOM.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true,
                                                                  cancelable: true}));
          requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0));
        }, 100);""")
    wait_quiet(driver, before)
    time.sleep(0.5)
    longest = longest_task(driver)
    check(text_of(driver, "out-name") == "pasted.c" and text_of(driver, "status") == "0",
          "10 MB pasted: its run")
    check(driver.execute_script("return window.zp5Playground.view.state.doc.lines") == 725001
          and "\r" not in driver.execute_script(
              "return window.zp5Playground.view.state.doc.sliceString(0, 1000)"),
          "10 MB pasted: its CR LF lines are lines")
    check(longest <= 400, f"{label}: pasting 10 MB, a main-thread task of {longest:.0f} ms")
    measured.append(f"pasting 10 MB: {took:.0f} ms to the next frame, longest task {longest:.0f} ms")


def check_big_files(driver, scratch, label):
    """10 MB configurations opened from a file: no main-thread task over
    200 ms, the result within seconds, edited in the editor as any other
    (which draws only the lines in view); a run superseded by newer text is
    dropped; kept in IndexedDB."""
    head = "OutFile=big.c\nmaxZP5=100\nminZP5=0\n"
    kinds = [
        ("near-key lines", lambda n: f"maxZP5 = {n % 1000}\n", 10_000_000),
        ("short lines", lambda n: f";{n % 97}\n", 10_000_000),
        ("CString lines", lambda n: f"CString=x{n % 97}\n", 10_000_000),
    ]
    measured = []
    for kind, make, wanted in kinds:
        path = scratch / "big.ini"
        parts, size, n = [head], len(head), 0
        while size < wanted:
            parts.append(make(n))
            size += len(parts[-1])
            n += 1
        path.write_text("".join(parts))
        if kind == "near-key lines":
            # Four times as long: past its first findings zp5-check counts near
            # keys without making them, and the run must still be going when
            # newer text comes.
            slow = "".join(parts) + "".join(parts[1:]) * 3
            (scratch / "big-slow.ini").write_text(slow)
            slow_size = f"{len(slow.encode()) / 1e6:.1f} MB"
        watch_long_tasks(driver)
        before = renders(driver)
        started = time.monotonic()
        driver.find_element(By.ID, "open-file").send_keys(str(path))
        wait_quiet(driver, before)
        took = time.monotonic() - started
        time.sleep(1.0)  # what follows the result: keeping it, drawing
        longest = longest_task(driver)
        measured.append(f"{kind} {size / 1e6:.2f} MB ({text_of(driver, 'diagnostics-summary')}): "
                        f"result after {took:.1f} s, longest task "
                        + (f"{longest:.0f} ms" if longest > 0 else "none over 50 ms"))
        check(longest <= 200, f"{label}, {kind}: a main-thread task of {longest:.0f} ms")
        check(took < 15, f"{label}, {kind}: the result took {took:.1f} s")
        check(text_of(driver, "out-name") == "big.c", f"{kind}: its run")
        check(driver.execute_script("return window.zp5Playground.view.state.readOnly") is False,
              f"{kind}: editable")
        if kind == "near-key lines" and label == "http":
            check_big_edits(driver, label, measured)
    # CR LF chosen for the last one: every line break rewritten, no long task.
    watch_long_tasks(driver)
    before = renders(driver)
    Select(driver.find_element(By.ID, "line-ends")).select_by_visible_text("CR LF")
    wait_quiet(driver, before)
    time.sleep(1.0)
    longest = longest_task(driver)
    check(longest <= 200, f"{label}: CR LF for 10 MB, a main-thread task of {longest:.0f} ms")
    crlf_size = f"{(size + n + 3) / 1e6:.1f} MB, "  # a CR before each of the n + 3 line feeds
    check(text_of(driver, "doc-info").startswith(crlf_size), f"CR LF for 10 MB: {text_of(driver, 'doc-info')}")
    check(text_of(driver, "status") == "0" and text_of(driver, "out-name") == "big.c",
          "CR LF for 10 MB: its run")
    measured.append(f"CR LF chosen for the last: longest task {task_text(longest)}")
    if label == "http":
        check_paste(driver, label, measured)
    print(f"{label}: " + "; ".join(measured))
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(
        lambda d: "IndexedDB" in d.execute_script("return window.zp5Playground.kept"))
    # Newer text while the big run is going: the big run is dropped.
    before = renders(driver)
    dropped = driver.execute_script("return window.zp5Playground.dropped")
    posted = driver.execute_script("return window.zp5Playground.runsPosted")
    driver.find_element(By.ID, "open-file").send_keys(str(scratch / "big-slow.ini"))
    # Looked for every 10 ms: the core takes a few tenths of a second for it.
    WebDriverWait(driver, WAIT_S, poll_frequency=0.01).until(
        lambda d: d.execute_script("return window.zp5Playground.runsPosted") > posted)
    driver.execute_script("const s = document.getElementById('example'); s.value = 'ramp-header';"
                          "s.dispatchEvent(new Event('change'))")
    wait_quiet(driver, before)
    time.sleep(0.5)
    check(renders(driver) == before + 1 and text_of(driver, "out-name") == "ramp.h",
          f"only the newest run is shown ({renders(driver) - before} renders)")
    check(driver.execute_script("return window.zp5Playground.dropped") > dropped, "the superseded run is dropped")
    # Kept beyond local storage: the big file comes back on reload.
    before = renders(driver)
    driver.find_element(By.ID, "undo").click()
    wait_quiet(driver, before)
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(
        lambda d: "IndexedDB" in d.execute_script("return window.zp5Playground.kept"))
    driver.refresh()
    WebDriverWait(driver, 60, poll_frequency=POLL_S).until(lambda d: renders(d) >= 1)
    check(text_of(driver, "doc-info").startswith(slow_size), f"after a reload: the big file ({text_of(driver, 'doc-info')})")


def open_bytes(driver, scratch, data):
    path = scratch / "fix.ini"
    path.write_bytes(data)
    before = renders(driver)
    driver.find_element(By.ID, "open-file").send_keys(str(path))
    wait_for_render(driver, before)


def codes_found(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('#diagnostics li')].map(l => l.dataset.code)")


def check_apply_fix(driver, scratch, downloads):
    """Apply fix on each finding whose fix is certain: the bytes change as its
    edits say, line ends kept, and the text then checks clean of that code."""
    cases = [
        ("near-key", b"OutFile=t.c\r\nmaxZP5 = 100\r\nminZP5=0\r\n",
         b"OutFile=t.c\r\nmaxZP5=100\r\nminZP5=0\r\n"),
        ("number-trailing", b"OutFile=t.c\nmaxZP5=2,5\nminZP5=0\n", b"OutFile=t.c\nmaxZP5=2.5\nminZP5=0\n"),
        ("bom", b"\xef\xbb\xbfOutFile=t.c\nmaxZP5=2\nminZP5=0\n", b"OutFile=t.c\nmaxZP5=2\nminZP5=0\n"),
        ("no-final-line-break", b"OutFile=t.c\nmaxZP5=2\nminZP5=0\nCString=}",
         b"OutFile=t.c\nmaxZP5=2\nminZP5=0\nCString=}\n"),
    ]
    for code, given, fixed in cases:
        open_bytes(driver, scratch, given)
        check(code in codes_found(driver), f"{code}: found in {given!r}")
        if code == "near-key":
            # The skipped line leaves no upper end: found, but no certain fix.
            uncertain = driver.find_elements(By.CSS_SELECTOR, "#diagnostics li[data-code='no-maxzp5']")
            check(len(uncertain) == 1 and uncertain[0].find_elements(By.CSS_SELECTOR, "button.apply") == [],
                  "no button on a finding whose fix is not certain")
        before = renders(driver)
        if code == "number-trailing":
            # From the editor itself, by keyboard: its list of findings
            # (Ctrl+Shift+M) offers the fix as an action.
            driver.execute_script("window.zp5Playground.view.focus()")
            ActionChains(driver).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys("m") \
                .key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform()
            WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(
                lambda d: d.find_elements(By.CSS_SELECTOR, ".cm-panel-lint button.cm-diagnosticAction"))
            driver.find_element(By.CSS_SELECTOR, ".cm-panel-lint button.cm-diagnosticAction").click()
        else:
            driver.find_element(By.CSS_SELECTOR, f"#diagnostics li[data-code='{code}'] button.apply").click()
        wait_for_render(driver, before)
        check(code not in codes_found(driver), f"{code}: gone after its fix ({codes_found(driver)})")
        check(download_bytes(driver, downloads, "download-ini", "zp5.ini") == fixed,
              f"{code}: the fixed bytes")
    check(selector_shows(driver) == "fix.ini (edited)", f"a fixed file is edited: {selector_shows(driver)!r}")


def golden_rows(case):
    """The rows of an end-to-end case's expected output, as native zp5 wrote them."""
    return [m.groups() for m in map(re.compile(r"^\s*(\d+),?\t/\* (\S+)\t\*/$").match,
                                     (case / "out").read_text().split("\n")) if m]


def chord(driver, key, *held):
    actions = ActionChains(driver)
    for k in held:
        actions.key_down(k)
    actions.send_keys(key)
    for k in reversed(held):
        actions.key_up(k)
    actions.perform()


def check_editor_keys(driver):
    """The editor by keyboard: Ctrl+F finds a text, Ctrl+Z undoes an edit
    (its run follows), Escape closes the search and Tab leaves the editor."""
    set_text(driver, "OutFile=t.c\nmaxZP5=2,5\nminZP5=0\n")
    driver.execute_script("const v = window.zp5Playground.view; v.focus(); v.dispatch({selection: {anchor: 0}})")
    chord(driver, "f", Keys.CONTROL)
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: d.find_elements(By.CSS_SELECTOR, ".cm-search input[name=search]"))
    ActionChains(driver).send_keys("minZP5", Keys.ENTER).perform()
    selected = driver.execute_script(
        "const v = window.zp5Playground.view, s = v.state.selection.main;"
        "return [v.state.doc.lineAt(s.from).number, v.state.sliceDoc(s.from, s.to)]")
    check(selected == [3, "minZP5"], f"Ctrl+F finds minZP5 on line 3: {selected}")
    ActionChains(driver).send_keys(Keys.ESCAPE).perform()
    check(driver.find_elements(By.CSS_SELECTOR, ".cm-search") == []
          and driver.switch_to.active_element.get_attribute("id") == "ini", "Escape closes the search")
    before = renders(driver)
    driver.execute_script("const v = window.zp5Playground.view; v.dispatch({selection: {anchor: v.state.doc.line(2).to}})")
    ActionChains(driver).send_keys("0").perform()
    wait_for_render(driver, before)
    check(editor_text(driver) == "OutFile=t.c\nmaxZP5=2,50\nminZP5=0\n", "typed at the end of line 2")
    before = renders(driver)
    chord(driver, "z", Keys.CONTROL)
    wait_for_render(driver, before)
    check(editor_text(driver) == "OutFile=t.c\nmaxZP5=2,5\nminZP5=0\n" and "number-trailing" in codes_found(driver),
          f"Ctrl+Z undoes it, and its run follows: {editor_text(driver)!r}")
    ActionChains(driver).send_keys(Keys.TAB).perform()
    check(driver.switch_to.active_element.get_attribute("id") != "ini", "Tab leaves the editor")


def check_compare(driver, scratch, e2e):
    """A pinned configuration against the one now: the rows that differ are
    those in which native zp5's outputs differ, each with both entries and
    exact values, and both tables are plotted; the text before the last
    edit is the other one to compare with."""
    pairs = [("falling-range", "entries-negative"), ("step-one-0-to-256", "entries-near-255"),
             ("extended-precision-ties", "tiny-values-and-negative-zero"),
             ("header-exponent-form", "header-exponent-form")]
    for old, new in pairs:
        old_rows, new_rows = golden_rows(e2e / old), golden_rows(e2e / new)
        check(len(old_rows) == len(new_rows) == 256, f"{old}, {new}: whole tables")
        want = [a for a in range(256) if old_rows[a] != new_rows[a]]
        open_bytes(driver, scratch, (e2e / old / "zp5.ini").read_bytes())
        driver.find_element(By.ID, "pin").click()
        open_bytes(driver, scratch, (e2e / new / "zp5.ini").read_bytes())
        check(select_value(driver, "compare-with") == "pinned", "comparing with the pinned one")
        shown = driver.execute_script("""
            return [...document.querySelectorAll('#compare-rows tr')].map(r =>
              [...r.children].map(c => c.textContent));""")
        check([int(r[0]) for r in shown] == want,
              f"{old} against {new}: the rows that differ ({len(shown)} shown, {len(want)} by zp5)")
        for row in shown[:3] + shown[-3:]:
            a = int(row[0])
            check(row[1:] == [old_rows[a][0], new_rows[a][0], old_rows[a][1], new_rows[a][1]],
                  f"{old} against {new}: row {a} reads {row}")
        plotted = driver.execute_script(
            "return document.querySelectorAll('#compare-plot circle.before, #compare-plot circle.after').length")
        check(plotted == 512, f"{old} against {new}: both tables plotted ({plotted} points)")
        summary = text_of(driver, "compare-summary")
        check(summary == (f"{len(want)} rows differ from the pinned one." if want
                          else "The same 256 rows as the pinned one."), f"the summary: {summary!r}")
    # The text before the last edit: one row more or less is not all.
    Select(driver.find_element(By.ID, "compare-with")).select_by_value("before")
    set_text(driver, "OutFile=t.c\nmaxZP5=256\nminZP5=0\n")
    set_text(driver, "OutFile=t.c\nmaxZP5=256\nminZP5=1\n")
    shown = driver.execute_script("return document.querySelectorAll('#compare-rows tr').length")
    check(shown == 256 and text_of(driver, "compare-summary") == "256 rows differ from the text before the last edit.",
          f"against the text before the last edit: {shown} rows, {text_of(driver, 'compare-summary')!r}")


def check_copy_output(driver, url):
    """Copy output puts the output file's text on the clipboard: read back
    over HTTP; a local file's page may not read the clipboard, so there the
    text handed to it is caught on the way."""
    if url.startswith("http"):
        origin = url.split("/index.html")[0]
        driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    else:
        driver.execute_script("""
            const write = navigator.clipboard.writeText.bind(navigator.clipboard);
            navigator.clipboard.writeText = t => { window.copiedText = t; return write(t); };""")
    driver.execute_script("document.getElementById('notice').hidden = true")
    driver.find_element(By.ID, "copy-out").click()
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: notice(d) != "")
    out = text_of(driver, "out")
    if notice(driver) == "Output copied." and url.startswith("http"):
        copied = driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], e => arguments[0]('failed: ' + e))")
    elif notice(driver) == "Output copied.":
        copied = driver.execute_script("return window.copiedText")
    else:
        copied = driver.execute_script("return getSelection().toString()")
    check(copied == out, f"copy output: {notice(driver)!r}, {len(copied)} characters of {len(out)}")


def check_schemes(driver, shots, label):
    """Light and dark as the system asks; pictures of both, wide and at 360 px,
    with a finding and a wrap to show."""
    type_over_line(driver, "maxZP5=", "maxZP5=300")
    driver.execute_script("document.getElementById('notice').hidden = true;"
                          "document.getElementById('codes').open = false")
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        time.sleep(0.2)
        colours = driver.execute_script("""
            const lum = c => { const [r, g, b] = c.match(/\\d+/g).map(Number); return (r + g + b) / 3; };
            const s = getComputedStyle(document.body), e = getComputedStyle(document.querySelector('.cm-line'));
            return [lum(s.backgroundColor), lum(s.color), lum(e.color)];""")
        dark = scheme == "dark"
        check((colours[0] < 60 and colours[1] > 180 and colours[2] > 180) if dark
              else (colours[0] > 200 and colours[1] < 80), f"{scheme} scheme: the colours {colours}")
        save_full_page(driver, shots / f"playground-{scheme}-wide-{label}.png", 1280)
        driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
        driver.save_screenshot(str(shots / f"playground-{scheme}-top-{label}.png"))
        check_narrow(driver, shots, f"{scheme}-{label}")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def check_offline(driver, stop_server, url):
    """After one visit over HTTP the service worker holds the page: with the
    server stopped it loads, runs and renders."""
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(
        lambda d: d.execute_script("return window.zp5Playground.offline") is True)
    driver.refresh()  # from now on under the worker's control
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: renders(d) >= 1)
    check(driver.execute_script("return !!navigator.serviceWorker.controller"),
          "the service worker controls the page")
    stop_server()
    try:
        __import__("urllib.request").request.urlopen(url, timeout=2)
        check(False, "the server is stopped")
    except OSError:
        pass
    driver.refresh()
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: renders(d) >= 1)
    set_text(driver, "OutFile=offline.c\nmaxZP5=10\nminZP5=0\n")
    check(text_of(driver, "out-name") == "offline.c" and text_of(driver, "status") == "0"
          and len(rows_of(text_of(driver, "out"))) == 256, "offline: the page loads and runs")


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
    WebDriverWait(driver, WAIT_S, poll_frequency=POLL_S).until(lambda d: renders(d) >= 1)
    first = driver.execute_script("return window.zp5Playground.firstRenderAt")
    first_run = driver.execute_script("return window.zp5Playground.timings[0]")
    ready = driver.execute_script("return window.zp5Playground.moduleReadyAt")
    check_first_render(driver, args.examples)
    save_full_page(driver, shots / f"playground-{label}.png", 1280)
    check_labels(driver)
    check_tab_order(driver)
    if args.axe and label == "http":
        check_axe(driver, args.axe.read_text(), label)
    check_near_key(driver)
    check_finding_links(driver)
    edit_run = driver.execute_script("return window.zp5Playground.timings.at(-1)")
    check_wrap(driver)
    save_full_page(driver, shots / f"playground-wrap-{label}.png", 1280)
    check_no_minzp5(driver)
    check_no_table(driver)
    check_examples(driver, args.examples, downloads)
    check_plot_tells(driver)
    check_narrow(driver, shots, label)
    check_codes(driver)
    check_statuses(driver)
    check_kept(driver, args.examples)
    check_link(driver, downloads)
    # The checks below that only measure the page's own code run over HTTP
    # alone: opened as a file it runs the same code (and CI time is short).
    if label == "http":
        check_link_cap(driver, label)
    check_open_and_drop(driver, downloads.parent)
    check_apply_fix(driver, downloads.parent, downloads)
    check_editor_keys(driver)
    if label == "http":
        check_compare(driver, downloads.parent, args.e2e)
    check_big_files(driver, downloads.parent, label)
    choose_example(driver, "pwm-duty")
    check_copy_output(driver, url)
    check_schemes(driver, shots, label)
    errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    check(errors == [], f"no errors in the console: {errors}")
    if label == "http":
        check_offline(driver, args.stop_server, url)
    print(f"{label}: first render {first:.0f} ms after navigation start (the module ready at "
          f"{ready:.0f} ms, then {first_run:.1f} ms for the run and its display); "
          f"re-render after an edit {edit_run:.1f} ms (after the pause)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", type=Path, required=True)
    parser.add_argument("--examples", type=Path, required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--chromedriver", required=True)
    parser.add_argument("--screenshots", type=Path, required=True)
    parser.add_argument("--e2e", type=Path, required=True, help="tests/e2e/cases")
    parser.add_argument("--axe", type=Path, help="axe.min.js of axe-core: its checks run over http")
    args = parser.parse_args()
    args.screenshots.mkdir(parents=True, exist_ok=True)

    handler = functools.partial(QuietHandler, directory=str(args.page))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    args.stop_server = lambda: (server.shutdown(), server.server_close())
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
