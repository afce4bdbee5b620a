// The compiled part of the Python module `kova`: the kova program and the
// kova-stats commands behind their command lines, and the .DLY reader, in
// the interpreter's process. The Python side (kova/__init__.py) turns the
// arrays into datasets.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sched.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "textio/stop.h"
#include "tools/stats/commands/command_line.h"
#include "tools/stats/series/export.h"

namespace py = pybind11;

namespace {

// A FILE* whose bytes end up in a string, for the runs' console: the run
// lines and the stop message become part of the result instead of going to
// the interpreter's descriptors.
class MemoryStream {
 public:
  MemoryStream() : file_(::open_memstream(&buffer_, &size_)) {
    if (file_ == nullptr) throw std::system_error(errno, std::generic_category(), "open_memstream");
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(buffer_);
  }
  std::FILE* file() const { return file_; }
  // The text written; the stream is closed.
  std::string take() {
    std::fclose(file_);
    file_ = nullptr;
    return std::string(buffer_ != nullptr ? buffer_ : "", size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

// Runs `body` on a thread of its own that has a working directory of its
// own (unshare CLONE_FS), and waits for it. kova -C changes the working
// directory and kova sets the floating-point mode of the thread it runs on
// (flush-to-zero); neither may reach the interpreter, whose directory and
// arithmetic stay as they were, and two runs in different directories can go
// on at once.
template <class Body>
void onOwnThread(Body&& body) {
  std::exception_ptr failure;
  std::thread thread([&] {
    try {
      if (::unshare(CLONE_FS) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot give the run a working directory of its own");
      body();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

// (status, standard output, standard error) of one kova command line.
std::tuple<int, std::string, std::string> runKova(const std::vector<std::string>& arguments) {
  int status = 0;
  std::string out, err;
  {
    py::gil_scoped_release released;
    onOwnThread([&] {
      std::ostringstream lineOut, lineErr;
      MemoryStream consoleOut, consoleErr;
      // No console input: the pause after a missing wind station never
      // waits for a key in an interactive interpreter.
      kova::Console console{consoleOut.file(), consoleErr.file(), nullptr};
      status = kova::runCommandLine(arguments, lineOut, lineErr, console);
      out = lineOut.str() + consoleOut.take();
      err = lineErr.str() + consoleErr.take();
    });
  }
  return {status, out, err};
}

std::tuple<int, std::string, std::string> runStats(const std::vector<std::string>& arguments) {
  int status = 0;
  std::string out, err;
  {
    py::gil_scoped_release released;
    onOwnThread([&] {
      std::ostringstream lineOut, lineErr;
      status = kova::stats::runStatsTool(arguments, lineOut, lineErr);
      out = lineOut.str();
      err = lineErr.str();
    });
  }
  return {status, out, err};
}

// A column as the bytes of its values in the machine's order (C int or
// double), for numpy.frombuffer or array.array.
template <class T>
py::bytes toBytes(const std::vector<T>& values) {
  return py::bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// The value of a field as written: its text read as a decimal, so that the
// array holds the number nearest to what the file shows (NaN for a field of
// asterisks), not the 32-bit value it was printed from.
double writtenValue(const std::string& text) {
  if (text.empty()) return std::nan("");
  return std::strtod(text.c_str(), nullptr);
}

// The station of a .DLY: its trailer's, else that of the run's site file
// beside it, else none (a file copied away from its working directory still
// has its days).
struct DailyStation {
  bool known = false;
  std::string name, source;
  double latitude = 0, longitude = 0, elevation = 0;
};

// To the decimals of the trailer (F7.2, F7.2, F7.1), not the 32-bit values.
double rounded(float value, double scale) { return std::round(static_cast<double>(value) * scale) / scale; }

DailyStation stationOf(const std::string& path, const kova::stats::DailyOutput& daily) {
  DailyStation s;
  const std::optional<kova::stats::DailyTrailer>& t = daily.trailer;
  if (t && t->latitude && t->longitude && t->elevation) {
    return {true, t->runName, "station trailer of " + path, rounded(*t->latitude, 100.0),
            rounded(*t->longitude, 100.0), rounded(*t->elevation, 10.0)};
  }
  try {
    kova::stats::ExportStation e = kova::stats::scanExportStation(path);  // the position only
    return {true, e.name, e.positionSource, rounded(e.latitude, 100.0), rounded(e.longitude, 100.0),
            rounded(e.elevation, 10.0)};
  } catch (const kova::Stop&) {
    if (t) s.name = t->runName;
    return s;
  }
}

py::dict readDaily(const std::string& path) {
  kova::stats::DailyOutput daily;
  DailyStation station;
  std::string failure;
  {
    py::gil_scoped_release released;
    try {
      daily = kova::stats::readDailyOutput(path);
      station = stationOf(path, daily);
    } catch (const kova::Stop& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) throw py::value_error(failure);
  const size_t n = daily.dates.size();
  std::vector<int> year(n), month(n), day(n);
  for (size_t i = 0; i < n; ++i) {
    year[i] = daily.dates[i].year;
    month[i] = daily.dates[i].month;
    day[i] = daily.dates[i].day;
  }
  py::dict result;
  result["year"] = toBytes(year);
  result["month"] = toBytes(month);
  result["day"] = toBytes(day);
  py::dict columns;
  for (const kova::stats::ExportVariable& v : kova::stats::exportVariables()) {
    const std::vector<std::string>& text = daily.text[static_cast<size_t>(v.column)];
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = writtenValue(text[i]);
    py::dict variable;
    variable["values"] = toBytes(values);
    variable["units"] = v.units;
    variable["standard_name"] = v.standardName;
    variable["long_name"] = v.longName;
    variable["cell_methods"] = v.cellMethods;
    columns[v.netcdfName] = variable;
  }
  result["variables"] = columns;
  py::dict attributes;
  if (!station.name.empty()) attributes["station"] = station.name;
  if (station.known) {
    attributes["latitude"] = station.latitude;
    attributes["longitude"] = station.longitude;
    attributes["elevation"] = station.elevation;
    attributes["position_source"] = station.source;
  }
  attributes["source"] = daily.source;
  result["attributes"] = attributes;
  return result;
}

}  // namespace

PYBIND11_MODULE(_kova, m) {
  m.doc() = "kova and kova-stats in process; use the package kova, not this module";
  m.def("run_kova", &runKova, py::arg("arguments"),
        "kova's command line (without the program name): (status, standard output, standard error)");
  m.def("run_stats", &runStats, py::arg("arguments"),
        "kova-stats's command line (without the program name): (status, standard output, standard error)");
  m.def("read_daily", &readDaily, py::arg("path"), "a .DLY file as arrays, values as written");
}
