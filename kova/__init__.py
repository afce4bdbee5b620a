"""The package kova of a build of this checkout, for Python started here.

`python3 -c "import kova"` in the checkout's root finds this directory
first (the current directory leads sys.path), so that the package the
build made is found without PYTHONPATH: this file points the package at
build/example/python/kova or build/release/python/kova, the one built
last, and runs that package's own __init__.py. Not installed: an
installed kova is the built package itself.
"""

import glob
import importlib.machinery
import os

_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_PRESETS = ("example", "release")


def _built_packages():
    """(time built, directory, extension files) of each preset's package."""
    found = []
    for preset in _PRESETS:
        directory = os.path.join(_ROOT, "build", preset, "python", "kova")
        extensions = glob.glob(os.path.join(directory, "_kova.*"))
        if extensions and os.path.isfile(os.path.join(directory, "__init__.py")):
            found.append((max(os.path.getmtime(e) for e in extensions), directory, extensions))
    return sorted(found, reverse=True)


def _load():
    built = _built_packages()
    if not built:
        raise ImportError("kova is not built in this checkout: run `cmake --workflow --preset example` "
                          f"in {_ROOT} (the module is built when python3-dev and pybind11 are installed; "
                          "configure says so otherwise)", name=__name__)
    _, directory, extensions = built[0]
    suffixes = importlib.machinery.EXTENSION_SUFFIXES
    if not any(os.path.basename(e)[len("_kova"):] in suffixes for e in extensions):
        raise ImportError(f"kova in {directory} was built for another Python ({os.path.basename(extensions[0])}); "
                          f"this one loads extensions named {' or '.join('_kova' + s for s in suffixes)}; "
                          "reconfigure with -DPython3_EXECUTABLE= this interpreter", name=__name__)
    return directory


_package = _load()
__path__[:] = [_package]
__file__ = os.path.join(_package, "__init__.py")
with open(__file__) as _f:
    _code = compile(_f.read(), __file__, "exec")
del _f, _load, _built_packages, _package
exec(_code, globals())
del _code, glob, importlib
