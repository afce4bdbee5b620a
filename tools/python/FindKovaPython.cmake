# Finds what the Python module kova needs. Sets kova_python_found, and
# kova_python_missing to what is missing when it is not.
#
# The module is built for Debian's /usr/bin/python3, where the Debian
# packages python3-pybind11 (and for the tests python3-pytest,
# python3-numpy, python3-xarray) live, even when another python3 (pyenv, a
# virtual environment) comes first on the path: an extension is tied to the
# interpreter it was built for (another interpreter of the same version
# loads it too). -DPython3_EXECUTABLE=... chooses another. NumPy is not
# needed to build it: the compiled part hands over bytes, and the package
# makes numpy arrays of them where numpy is installed.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python 3 the module kova is built for")
endif()
set(kova_python_found OFF)
find_package(Python3 QUIET COMPONENTS Interpreter Development.Module)
if(NOT Python3_Interpreter_FOUND)
  set(kova_python_missing "no Python 3 interpreter was found (Debian package python3)")
elseif(NOT Python3_Development.Module_FOUND)
  set(kova_python_missing "the Python development files were not found for ${Python3_EXECUTABLE} (Debian package python3-dev)")
else()
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 CONFIG QUIET)
  if(NOT pybind11_FOUND)
    set(kova_python_missing "pybind11 was not found (Debian packages pybind11-dev, python3-pybind11)")
  else()
    set(kova_python_found ON)
    message(STATUS "Python module kova: built for ${Python3_EXECUTABLE} (Python ${Python3_VERSION}, pybind11 ${pybind11_VERSION})")
  endif()
endif()
