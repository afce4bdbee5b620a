"""kova-stats compare --html in a real browser: headless chromium, started
here, loads the page without console messages, draws every figure at a
non-empty size, and its screenshot is not blank."""

import json
import os
import re
import shutil
import struct
import subprocess
import zlib

import pytest

EXAMPLES = os.environ["KOVA_EXAMPLES_DIR"]
KOVA = os.environ["KOVA_BINARY"]
KOVA_STATS = os.environ["KOVA_STATS_BINARY"]
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")

pytestmark = pytest.mark.skipif(CHROMIUM is None, reason="chromium not found (Debian package chromium)")

# Eleven monthly panels, the four validation panels (wet and dry spells,
# annual maxima, wet-day quantiles) and the rainfall row (one figure of four
# panels, the first "Wet-day amounts"), each with its band.
FIGURES = 16
VALIDATION_TITLES = ["Wet spells", "Dry spells", "Annual maxima", "Wet-day amounts"]
RAINFALL_TITLE = "Wet-day amounts"

# Writes each figure's drawn size, its number of shapes, its title and the
# drawn size of its largest band into the page, for --dump-dom to show.
PROBE = """<script>
const boxes = [...document.querySelectorAll('figure svg')].map(s => {
  const r = s.getBoundingClientRect();
  const bands = [...s.querySelectorAll('polygon')].map(p => {
    const b = p.getBoundingClientRect();
    return b.width * b.height;
  });
  return [r.width, r.height, s.querySelectorAll('polyline, polygon, circle').length,
          s.querySelector('text').textContent, Math.max(0, ...bands)];
});
const out = document.createElement('pre'); out.id = 'probe'; out.textContent = JSON.stringify(boxes);
document.body.appendChild(out);
</script>"""


def chromium(tmp_path, *arguments):
    profile = tmp_path / f"profile{len(list(tmp_path.glob('profile*')))}"
    command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={profile}", "--enable-logging=stderr", "--v=0", "--window-size=1320,2400"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
    return subprocess.run(command + list(arguments), capture_output=True, text=True, timeout=180)


def console_lines(stderr):
    return [line for line in stderr.splitlines() if "CONSOLE" in line]


@pytest.fixture(scope="module")
def report(tmp_path_factory):
    tmp = tmp_path_factory.mktemp("html")
    observed = os.path.join(EXAMPLES, "seattle", "observed", "seattle-weather.csv")
    subprocess.run([KOVA_STATS, "init", tmp / "station", "--observed", observed, "--name", "SEATTLE <&> TEST",
                    "--latitude", "47.44", "--longitude", "-122.31", "--elevation", "113", "--years", "40",
                    "--run", "SEATTLE", "--no-calibrate"], check=True, capture_output=True)
    subprocess.run([KOVA, "-C", tmp / "station"], check=True, capture_output=True)
    page = tmp / "report.html"
    subprocess.run([KOVA_STATS, "compare", observed, tmp / "station" / "SEATTLE.DLY", "--csv", tmp / "c.csv",
                    "--svg", tmp / "c.svg", "--report", tmp / "c.txt", "--html", page], check=True, capture_output=True)
    return page


def test_page_needs_nothing_else(report):
    text = report.read_text()
    assert not re.search(r"<script|<link|<img|<iframe|\bsrc\s*=|\bhref\s*=|url\(|@import", text, re.I)
    # The only address is the SVG namespace, which is a name, not a fetch.
    assert set(re.findall(r"https?://[^\s\"'<>]+", text)) == {"http://www.w3.org/2000/svg"}
    for heading in ("Station and series", "Calibration targets", "Figures", "Monthly statistics",
                    "The text report", "Commands"):
        assert f">{heading}</h2>" in text
    assert "kova-stats compare " in text
    assert "annual wet days" in text and ("not met" in text or "All targets met" in text)
    assert "blocks of the generated series" in text
    assert "Shaded: 5% to 95%, point by point, of the curves of the same 10 blocks" in text
    # What made the generated series: the .OUT beside it, and the kova command.
    station = report.parent / "station"
    assert f"# the generated series, as {station / 'SEATTLE.OUT'} says:" in text
    assert "#   KOVA v." in text and "#   inputs: " in text
    assert "#   no realization: the default streams\nkova -C " + str(station) + "\n" in text
    # Every table of the text report is there, escaped.
    assert "ANNUAL MAXIMA OF DAILY PRECIPITATION" in text
    assert (report.parent / "c.txt").read_text().count("\n") <= text.count("\n")


def test_commands_name_the_realization_of_the_run(report, tmp_path):
    station = tmp_path / "again"
    shutil.copytree(report.parent / "station", station)
    subprocess.run([KOVA, "-C", station, "--realization", "7", "--streams", "PCG32"], check=True, capture_output=True)
    observed = os.path.join(EXAMPLES, "seattle", "observed", "seattle-weather.csv")
    page = tmp_path / "again.html"
    subprocess.run([KOVA_STATS, "compare", observed, station / "SEATTLE.DLY", "--csv", tmp_path / "c.csv",
                    "--svg", tmp_path / "c.svg", "--html", page], check=True, capture_output=True)
    text = page.read_text()
    assert "#   GENERATOR STREAMS OF REALIZATION 7 (PCG32)\n" in text
    assert f"kova -C {station} --realization 7 --streams PCG32 " in text
    # Without the .OUT the page says nothing of the run.
    os.remove(station / "SEATTLE.OUT")
    subprocess.run([KOVA_STATS, "compare", observed, station / "SEATTLE.DLY", "--csv", tmp_path / "c.csv",
                    "--svg", tmp_path / "c.svg", "--html", page], check=True, capture_output=True)
    assert "# the generated series" not in page.read_text()


def test_console_errors_are_caught(tmp_path):
    broken = tmp_path / "broken.html"
    broken.write_text("<!DOCTYPE html><html><body><p>x</p><script>notDefinedAnywhere();</script></body></html>")
    result = chromium(tmp_path, "--dump-dom", broken.as_uri())
    assert any("notDefinedAnywhere" in line for line in console_lines(result.stderr)), result.stderr


def test_page_loads_without_console_messages_and_draws_every_figure(report, tmp_path):
    result = chromium(tmp_path, "--dump-dom", report.as_uri())
    assert result.returncode == 0, result.stderr
    assert console_lines(result.stderr) == []
    assert "Observed against generated" in result.stdout
    probe = tmp_path / "probe.html"
    probe.write_text(report.read_text().replace("</body>", PROBE + "\n</body>"))
    result = chromium(tmp_path, "--dump-dom", probe.as_uri())
    assert console_lines(result.stderr) == []
    boxes = json.loads(re.search(r'<pre id="probe">(.*?)</pre>', result.stdout).group(1))
    assert len(boxes) == FIGURES
    assert [title for _, _, _, title, _ in boxes[-5:-1]] == VALIDATION_TITLES
    assert boxes[-1][3] == RAINFALL_TITLE
    for width, height, shapes, title, band in boxes:
        assert width > 100 and height > 100
        assert shapes > 0
        # 40 generated years make ten blocks of the observed four: every
        # panel has a band, drawn over a visible area of its frame.
        assert band > 100, title


def png_pixels(path):
    """The RGB(A) rows of an 8-bit PNG, unfiltered."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    position, idat = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    assert depth == 8 and colour in (2, 6)
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, step, rows


def test_screenshot_is_not_blank(report, tmp_path):
    shot = tmp_path / "report.png"
    result = chromium(tmp_path, f"--screenshot={shot}", report.as_uri())
    assert shot.exists(), result.stderr
    width, height, step, rows = png_pixels(shot)
    assert (width, height) == (1320, 2400)
    colours, inked = set(), 0
    for row in rows[::8]:
        for x in range(0, width * step, step * 4):
            pixel = row[x:x + 3]
            colours.add(pixel)
            inked += pixel != b"\xff\xff\xff"
    sampled = len(rows[::8]) * len(range(0, width * step, step * 4))
    assert len(colours) > 20  # text, lines, the bands' shades
    assert inked / sampled > 0.05
