"""The README's Python line, run as a user runs it: from the checkout's
root, no PYTHONPATH, with Debian's python3 and with the python3 that comes
first on PATH (pyenv, a virtual environment) where that is another one.
The kova/ of the root finds the package a build made."""

import glob
import os
import shutil
import subprocess
import sys

import pytest

SOURCE = os.environ["KOVA_SOURCE_DIR"]
COMMAND = "import kova; print(kova.run('examples/seattle'))"
# The builds the root's kova/ looks in: those of the README's commands.
BUILT = [p for p in (os.path.join(SOURCE, "build", preset, "python", "kova") for preset in ("example", "release"))
         if glob.glob(os.path.join(p, "_kova.*"))]

pytestmark = pytest.mark.skipif(not BUILT, reason="the Python module is not built in build/example or build/release")


def interpreters():
    found = ["/usr/bin/python3"] if os.path.exists("/usr/bin/python3") else []
    first = shutil.which("python3")
    if first and os.path.realpath(first) not in [os.path.realpath(p) for p in found]:
        found.append(first)
    return found


def clean_environment():
    env = dict(os.environ)
    for name in ("PYTHONPATH", "PYTHONHOME", "PYTHONSTARTUP", "PYTHONSAFEPATH"):
        env.pop(name, None)
    return env


@pytest.mark.parametrize("python", interpreters())
def test_readme_line_runs_the_example_from_the_checkout(python):
    daily = os.path.join(SOURCE, "examples", "seattle", "SEATTLE.DLY")
    before = os.stat(daily).st_mtime_ns if os.path.exists(daily) else None
    result = subprocess.run([python, "-c", COMMAND], cwd=SOURCE, env=clean_environment(),
                            capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("{'SEATTLE': "), result.stdout[:300]
    # 100 years from 2012: the printed form names the days and the last one.
    assert "36524" in result.stdout and "2111-12-31" in result.stdout, result.stdout[:2000]
    assert os.stat(daily).st_mtime_ns != before
    where = subprocess.run([python, "-c", "import kova; print(kova.__path__[0]); print(kova.read_daily)"],
                           cwd=SOURCE, env=clean_environment(), capture_output=True, text=True, timeout=60)
    assert where.returncode == 0, where.stderr
    built = where.stdout.splitlines()[0]
    assert built.startswith(os.path.join(SOURCE, "build", "")) and built.endswith(os.path.join("python", "kova"))
    print(python, "ran kova from", built)


def test_without_a_build_the_import_says_which_build_to_run(tmp_path):
    shutil.copytree(os.path.join(SOURCE, "kova"), tmp_path / "kova")
    result = subprocess.run([sys.executable, "-B", "-c", "import kova"], cwd=tmp_path, env=clean_environment(),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode != 0
    assert "ImportError: kova is not built in this checkout: run `cmake --workflow --preset example`" in result.stderr


def test_a_build_for_another_python_is_named(tmp_path):
    shutil.copytree(os.path.join(SOURCE, "kova"), tmp_path / "kova")
    package = tmp_path / "build" / "release" / "python" / "kova"
    package.mkdir(parents=True)
    (package / "__init__.py").write_text("")
    (package / "_kova.cpython-27-x86_64-linux-gnu.so").write_bytes(b"")
    result = subprocess.run([sys.executable, "-B", "-c", "import kova"], cwd=tmp_path, env=clean_environment(),
                            capture_output=True, text=True, timeout=60)
    assert "was built for another Python (_kova.cpython-27-x86_64-linux-gnu.so)" in result.stderr
