/*
 * Runs the network program inside this process as if it had been started in a given directory, and
 * gathers what the run leaves behind. The run sees the disk through a file system that puts that
 * directory before every relative name, and its console goes to temporary files whose error text
 * becomes the message of a Stop. The two readers stand apart from the run: one takes the run names
 * from a network file, the other uses such names to load the daily outputs onto one calendar. The
 * outputs can be read only once a run has written them.
 */
#include "tools/stats/simulation/network_run.h"

#include <cstdio>

#include "app/console.h"
#include "app/run_loop.h"
#include "inputs/network_file.h"
#include "textio/file_system.h"
#include "textio/stop.h"

namespace kova::stats {
namespace {

// The disk, with every relative name taken inside one directory.
class DirectoryFileSystem final : public FileSystem {
 public:
  // prefix_ is built from the member directory_, not from the moved-from parameter, so directory_
  // must stay declared before prefix_.
  explicit DirectoryFileSystem(std::string directory) : directory_(std::move(directory)), prefix_(directory_ + "/") {}
  Opened openInput(const std::string& name) override { return disk().openInput(at(name)); }
  Created createOutput(const std::string& name) override { return disk().createOutput(at(name)); }
  Created createNew(const std::string& name) override { return disk().createNew(at(name)); }
  // The disk answers with the prefixed name; the prefix is taken off again so that the caller gets
  // a name it can pass back here without the directory being added twice.
  std::string replacedFile(const std::string& name) override {
    std::string file = disk().replacedFile(at(name));
    return file.starts_with(prefix_) ? file.substr(prefix_.size()) : file;
  }
  int rename(const std::string& from, const std::string& to) override { return disk().rename(at(from), at(to)); }
  int remove(const std::string& name) override { return disk().remove(at(name)); }
  std::vector<std::string> entries(const std::string& directory, std::string_view prefix) override {
    return disk().entries(directory.empty() ? directory_ : at(directory), prefix);
  }
  std::optional<FileIdentity> identify(const std::string& name) override { return disk().identify(at(name)); }

 private:
  static FileSystem& disk() { return diskFileSystem(); }
  // A name starting with a slash is passed on unchanged; with directory "work", "A.DLY" becomes
  // "work/A.DLY".
  std::string at(const std::string& name) const { return !name.empty() && name[0] == '/' ? name : prefix_ + name; }
  std::string directory_, prefix_;
};

std::string contentOf(std::FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  // Pending writes are flushed and the position set back to the start, since the stream stands at
  // its end after the run; the caller still has to close it.
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

}  // namespace

void runNetworkIn(const std::string& directory, const std::string& networkFile, const Realization& realization) {
  DirectoryFileSystem files(directory);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // One of the two may have been opened, so that one is closed before the throw.
  if (out == nullptr || err == nullptr) {
    if (out) std::fclose(out);
    if (err) std::fclose(err);
    throw Stop(ExitStatus::kSystemFailure, "cannot create a temporary file for kova's console");
  }
  const Console console{out, err, nullptr};
  const int status = runNetworkProgram(files, console, networkFile, realization);
  // The text must be read before the close, because a tmpfile is deleted when it is closed. The
  // normal output is discarded.
  std::string messages = contentOf(err);
  std::fclose(out);
  std::fclose(err);
  if (status != 0) {
    while (!messages.empty() && messages.back() == '\n') messages.pop_back();
    throw Stop(status == 1 ? ExitStatus::kSystemFailure : ExitStatus::kBadInput,
               directory + ": kova --network " + networkFile + " stopped: " + messages);
  }
}

NetworkSeries readNetworkOutputs(const std::string& directory, const std::vector<std::string>& runNames) {
  std::vector<ObservedSeries> series;
  for (const std::string& run : runNames)
    series.push_back(readObservedSeries(directory + "/" + run + ".DLY", InputFormat::kDailyFixed));
  return alignSeries(series, runNames);
}

// The path is used as given, not taken inside a run directory as the network file of runNetworkIn
// is.
std::vector<std::string> networkRunNames(const std::string& path) {
  InputFile file;
  file.open(path);
  NetworkDescription network = readNetwork(file);
  std::vector<std::string> names;
  for (const NetworkDescription::Station& s : network.stations) names.push_back(s.runName);
  return names;
}

}  // namespace kova::stats
