#include "inputs/network_file.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace kova {
namespace {

// Written correlations are rounded: a matrix may miss symmetry by this much.
constexpr double kRoundingSlack = 5e-4;

std::vector<std::string_view> wordsOf(std::string_view line) {
  if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(a[k])) != std::toupper(static_cast<unsigned char>(b[k]))) return false;
  return true;
}

bool numberOf(std::string_view word, double& value) {
  const char* end = word.data() + word.size();
  const char* begin = word.data();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool monthOf(std::string_view word, int& month) {
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), month);
  return ec == std::errc() && ptr == word.data() + word.size() && month >= 1 && month <= 12;
}

// The months a heading names: ALL, 7, 3-5 or 12,1,2 (a range may wrap, 11-2).
bool monthsOf(std::string_view word, std::vector<int>& months) {
  months.clear();
  if (sameWord(word, "ALL")) {
    for (int m = 1; m <= 12; ++m) months.push_back(m);
    return true;
  }
  if (size_t dash = word.find('-'); dash != std::string_view::npos) {
    int first = 0, last = 0;
    if (!monthOf(word.substr(0, dash), first) || !monthOf(word.substr(dash + 1), last)) return false;
    for (int m = first;; m = m % 12 + 1) {
      months.push_back(m);
      if (m == last) break;
    }
    return true;
  }
  size_t start = 0;
  for (;;) {
    const size_t comma = word.find(',', start);
    int m = 0;
    if (!monthOf(word.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start), m))
      return false;
    months.push_back(m);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

std::string headerOf(std::string_view line) {
  std::string joined;
  for (std::string_view word : wordsOf(line)) joined += (joined.empty() ? "" : " ") + std::string(word);
  return joined;
}

class Reader {
 public:
  explicit Reader(InputFile& file) : file_(file) {}

  NetworkDescription read() {
    file_.rewind();
    std::string_view record;
    if (!file_.nextRecord(record) || headerOf(record) != kNetworkHeader)
      file_.stopAtLine(1, std::string("the first line is not ") + kNetworkHeader);
    while (file_.nextRecord(record)) entry(file_.lineNumber(), wordsOf(record));
    finish();
    return std::move(network_);
  }

 private:
  void entry(long line, const std::vector<std::string_view>& words) {
    if (words.empty()) return;
    if (rowsLeft_ > 0) {
      row(line, words);
      return;
    }
    if (sameWord(words[0], "STATION")) {
      station(line, words);
      return;
    }
    for (int v = 0; v < kSharedVariables; ++v)
      if (sameWord(words[0], sharedVariableName(static_cast<SharedVariable>(v)))) {
        heading(line, static_cast<SharedVariable>(v), words);
        return;
      }
    file_.stopAtLine(line, "\"" + std::string(words[0]) + "\" is no entry of a network file (STATION, OCCURRENCE, AMOUNT, RESIDUAL)");
  }

  void station(long line, const std::vector<std::string_view>& words) {
    if (words.size() != 2) file_.stopAtLine(line, "STATION takes one run name");
    if (matricesBegun_) file_.stopAtLine(line, "STATION after the first matrix: the stations come first");
    for (const NetworkDescription::Station& s : network_.stations)
      if (s.runName == words[1])
        file_.stopAtLine(line, "run " + std::string(words[1]) + " is a station already, at line " + std::to_string(s.line));
    if (static_cast<int>(network_.stations.size()) == kMostNetworkStations)
      file_.stopAtLine(line, "more than " + std::to_string(kMostNetworkStations) + " stations");
    network_.stations.push_back({std::string(words[1]), line});
  }

  void heading(long line, SharedVariable v, const std::vector<std::string_view>& words) {
    if (network_.stations.empty()) file_.stopAtLine(line, "a matrix before any STATION");
    if (words.size() != 2 || !monthsOf(words[1], months_))
      file_.stopAtLine(line, std::string(sharedVariableName(v)) + " takes the months it holds for: ALL, a month 1..12, a range 3-5 or a list 12,1,2");
    for (int m : months_)
      if (const NetworkDescription::MonthMatrix& given = network_.of(v, m); given.line != 0)
        file_.stopAtLine(line, std::string(sharedVariableName(v)) + " for month " + std::to_string(m) +
                                   " is given already, at line " + std::to_string(given.line));
    matricesBegun_ = true;
    variable_ = v;
    headingLine_ = line;
    const int n = static_cast<int>(network_.stations.size());
    matrix_ = CorrelationMatrix{n, std::vector<double>(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0)};
    rowsLeft_ = n;
  }

  void row(long line, const std::vector<std::string_view>& words) {
    const int n = matrix_.n;
    const int i = n - rowsLeft_;
    if (static_cast<int>(words.size()) != n)
      file_.stopAtLine(line, "row " + std::to_string(i + 1) + " of the " + sharedVariableName(variable_) + " matrix holds " +
                                 std::to_string(words.size()) + " values, not one per station (" + std::to_string(n) + ")");
    for (int j = 0; j < n; ++j) {
      double value = 0.0;
      if (!numberOf(words[static_cast<size_t>(j)], value))
        file_.stopAtLine(line, "\"" + std::string(words[static_cast<size_t>(j)]) + "\" is not a number");
      matrix_.at(i, j) = value;
    }
    if (--rowsLeft_ == 0) matrixDone(line);
  }

  void matrixDone(long line) {
    const int n = matrix_.n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) {
        const double a = matrix_.at(i, j), b = matrix_.at(j, i);
        if (std::fabs(a - b) <= kRoundingSlack) matrix_.at(i, j) = matrix_.at(j, i) = (a + b) / 2.0;
      }
    if (std::string problem = correlationMatrixProblem(matrix_); !problem.empty())
      file_.stopAtLine(line, std::string("the ") + sharedVariableName(variable_) + " matrix of line " +
                                 std::to_string(headingLine_) + " is no correlation matrix: " + problem);
    for (int m : months_) network_.of(variable_, m) = {matrix_, headingLine_};
  }

  void finish() {
    const long last = file_.lineNumber();
    if (rowsLeft_ > 0)
      file_.stopAtLine(last, std::string("the ") + sharedVariableName(variable_) + " matrix of line " +
                                 std::to_string(headingLine_) + " ends after " + std::to_string(matrix_.n - rowsLeft_) +
                                 " of its " + std::to_string(matrix_.n) + " rows");
    if (network_.stations.empty()) file_.stopAtLine(last, "no STATION");
    for (int v = 0; v < kSharedVariables; ++v)
      for (int m = 1; m <= 12; ++m)
        if (network_.of(static_cast<SharedVariable>(v), m).line == 0)
          file_.stopAtLine(last, std::string("no ") + sharedVariableName(static_cast<SharedVariable>(v)) +
                                     " matrix for month " + std::to_string(m));
  }

  InputFile& file_;
  NetworkDescription network_;
  bool matricesBegun_ = false;
  SharedVariable variable_ = SharedVariable::kOccurrence;
  long headingLine_ = 0;
  std::vector<int> months_;
  CorrelationMatrix matrix_;
  int rowsLeft_ = 0;
};

}  // namespace

NetworkDescription readNetwork(InputFile& file) { return Reader(file).read(); }

}  // namespace kova
