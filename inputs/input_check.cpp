/*
 * Goes through the inputs of all runs without generating weather, and reports what a run would
 * read and where it would fail. Checker follows the chain of names: the file list gives the
 * station lists, each run record picks entries from them, and the files picked are read column by
 * column through checkRecord. Findings and report lines pass through add and note, which either
 * call the caller's sinks or store the text in the InputCheck returned. A problem normally ends
 * only the part that depends on it, so that one pass finds as much as possible.
 */
#include "inputs/input_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <set>

#include "formats/daily_record.h"
#include "inputs/daily_weather_file.h"
#include "inputs/fixed_names.h"
#include "inputs/monthly_statistics.h"
#include "inputs/run_record.h"
#include "inputs/site_lines.h"
#include "inputs/station_lists.h"
#include "inputs/station_model_file.h"
#include "inputs/wind_file.h"
#include "records/calendar.h"
#include "textio/layout.h"

namespace kova {
namespace {
namespace fs = std::filesystem;

constexpr const char* kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

std::string realText(float x) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string lowered(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One field as a run reads it.
struct FieldRead {
  // Stays true for a text field, which cannot fail. Of the three values below, just the one that
  // matches the field's kind is filled in; the others keep their defaults.
  bool ok = true;
  std::int32_t integer = 0;
  float real = 0.0f;
  std::string text;
};

// Holds the state of one check. c_ arrives with the caller's sinks, collects the counts and
// findings, and is moved out as the result, so a Checker serves for a single run() or, when that
// throws, for stopped() after it.
class Checker {
 public:
  Checker(fs::path directory, InputCheck sinks) : dir_(std::move(directory)), c_(std::move(sinks)) {}

  InputCheck run() {
    // Nothing further can be looked up without these files, so the check returns here with the
    // error already recorded and without the closing count.
    if (!present(kRunControlFileName, "") || !present(kFileListFileName, "")) return std::move(c_);
    if (!checkFileList()) return std::move(c_);
    InputFile runControl((dir_ / kRunControlFileName).string());
    // One record serves all runs, so a field that readRunRecord leaves untouched keeps the
    // previous run's value.
    RunRecord record;
    for (int n = 1;; ++n) {
      ReadResult r = readRunRecord(runControl, record);
      if (!r.ok()) {
        // A record that cannot be read is on the last line taken; a missing one
        // would be on the line after.
        const long line = r.condition == ReadCondition::kEndOfFile ? runControl.failingLineNumber()
                                                                   : runControl.lineNumber();
        error(std::string(kRunControlFileName) + ", line " + std::to_string(line),
              r.condition == ReadCondition::kEndOfFile ? "the file ends before a run record with site number 0"
                                                       : r.detail);
        break;
      }
      if (record.siteNumber == 0) break;
      checkRun(record, n);
    }
    note("checked " + std::to_string(c_.count(InputCheck::Severity::kWarning)) + " warning(s), " +
         std::to_string(c_.count(InputCheck::Severity::kError)) + " error(s)");
    return std::move(c_);
  }

  // Records the exception as one more error and gives back everything found before it. c_ is still
  // whole then, because run() moves it out only as it returns.
  InputCheck stopped(const Stop& stop) {
    error(stop.message(), "the check cannot go on");
    return std::move(c_);
  }

 private:
  void note(std::string text) {
    // With a sink the line is passed on at once and not stored, so report stays empty.
    if (c_.onReport) c_.onReport(text);
    else c_.report.push_back(std::move(text));
  }
  void add(InputCheck::Severity severity, std::string where, std::string what) {
    // The report line copies where and what, and must come before they are moved into the finding
    // below.
    note(std::string(severity == InputCheck::Severity::kError ? "  error: " : "  warning: ") + where + ": " + what);
    // Counted apart from the findings vector, which stays empty when onFinding is set; count() and
    // exitStatus() depend on these counters.
    ++(severity == InputCheck::Severity::kError ? c_.errors : c_.warnings);
    InputCheck::Finding finding{severity, std::move(where), std::move(what)};
    if (c_.onFinding) c_.onFinding(finding);
    else c_.findings.push_back(std::move(finding));
  }
  void warn(std::string where, std::string what) { add(InputCheck::Severity::kWarning, std::move(where), std::move(what)); }
  void error(std::string where, std::string what) { add(InputCheck::Severity::kError, std::move(where), std::move(what)); }

  // True for an existing regular file; otherwise an error that says who named it.
  bool present(const std::string& name, const std::string& namedBy) {
    const std::string by = namedBy.empty() ? "" : " (named by " + namedBy + ")";
    // An empty name, or one with a control character, cannot be shown usefully, so the error is
    // placed at the line that named it.
    if (name.empty()) {
      error(namedBy, "no file name");
      return false;
    }
    if (hasControlCharacter(name)) {
      error(namedBy, "the file name holds a control character");
      return false;
    }
    const fs::path path = dir_ / name;
    // Passing an error code keeps the file system queries from throwing; a path that cannot be
    // examined then simply counts as not being a regular file.
    std::error_code ignored;
    if (fs::is_regular_file(path, ignored)) return true;
    if (fs::exists(path, ignored)) {
      error(name, "not a regular file" + by);
      return false;
    }
    std::string hint;
    const fs::path parent = path.parent_path();
    // Looks for a name that differs only in case, as happens when files move to a case-sensitive
    // file system: with SITE1.DAT on disk and Site1.dat named, the error ends with the name on
    // disk. If the directory cannot be opened the loop has no entries and the hint stays empty.
    for (const auto& entry : fs::directory_iterator(parent, ignored)) {
      const std::string other = entry.path().filename().string();
      if (lowered(other) == lowered(path.filename().string())) hint = "; " + other + " differs from it only in case";
    }
    error(name, "missing" + by + hint);
    return false;
  }

  // The first lines of a file: a run reads no more than 19 of any station
  // file, and memory stays bounded whatever the length of the file.
  std::vector<std::string> linesOf(const std::string& name, size_t most = 32) {
    // Opened separately, so that reading here does not move the position of the list files that
    // stay open.
    InputFile file((dir_ / name).string());
    std::vector<std::string> lines;
    // The size is tested before nextRecord, so no record beyond the limit is taken. Each record is
    // copied into a string, since a view does not own its text.
    for (std::string_view record; lines.size() < most && file.nextRecord(record);) lines.emplace_back(record);
    return lines;
  }

  // Reads `names.size()` fields of `record` with `layout`, reports each and
  // warns where the text and the columns disagree.
  std::vector<FieldRead> checkRecord(const std::string& file, int lineNumber, std::string_view record,
                                     const Layout& layout, const std::vector<std::string>& names) {
    std::vector<FieldRead> reads;
    const std::vector<Layout::FieldColumns> fields = layout.fieldColumns();
    const std::string line = file + ", line " + std::to_string(lineNumber);
    int lastColumn = 0;
    // Stops at the shorter of names and fields, so a layout may have more fields than a run uses;
    // the surplus columns then count as not read.
    for (size_t i = 0; i < names.size() && i < fields.size(); ++i) {
      const Layout::FieldColumns& f = fields[i];
      const size_t start = static_cast<size_t>(f.firstColumn - 1);
      // A record may end before or inside a field. The missing columns are taken as blanks: with a
      // field of 8 columns from column 29 and a record of 30 characters, the slice is 2 characters
      // and 6 blanks.
      std::string slice = start < record.size() ? std::string(record.substr(start, static_cast<size_t>(f.width))) : "";
      slice.resize(static_cast<size_t>(f.width), ' ');
      lastColumn = f.firstColumn + f.width - 1;
      const std::string where =
          line + ", columns " + std::to_string(f.firstColumn) + "-" + std::to_string(lastColumn);
      FieldRead r;
      std::string value;
      if (f.kind == Layout::Item::Kind::kInteger) {
        r.ok = parseIntegerField(slice, r.integer);
        value = std::to_string(r.integer);
      } else if (f.kind == Layout::Item::Kind::kReal) {
        r.ok = parseRealField(slice, f.decimals, r.real);
        value = realText(r.real);
      } else {
        r.text = trimmedName(slice);
        value = inQuotes(r.text);
      }
      // The failed field is still added to the result, so that positions in it keep matching
      // positions in names; callers pick values by index.
      if (!r.ok) {
        error(where, "cannot read " + inQuotes(slice) + " as a number");
        reads.push_back(r);
        continue;
      }
      note("  " + where + ": " + names[i] + " = " + value);
      if (f.kind != Layout::Item::Kind::kText) checkNumberText(where, slice, f, value);
      reads.push_back(r);
    }
    // lastColumn is the end of the last field checked. If that is column 30 and there is text in
    // column 35, the warning says that columns 31 on are not read; trailing blanks alone pass
    // without notice.
    if (record.size() > static_cast<size_t>(lastColumn)) {
      std::string rest(record.substr(static_cast<size_t>(lastColumn)));
      if (rest.find_first_not_of(' ') != std::string::npos)
        warn(line, "columns " + std::to_string(lastColumn + 1) + " on are not read: " + inQuotes(trimmedName(rest)));
    }
    return reads;
  }

  // Warns about numbers that can be read but may not mean what they look like. At most one warning
  // is given per field, and a blank field gives none. With 2 decimals in the layout, 1234 without
  // a point is read as 12.34; an integer followed by a blank column is reported with the value it
  // was given.
  void checkNumberText(const std::string& where, const std::string& slice, const Layout::FieldColumns& f,
                       const std::string& value) {
    const std::string text = trimmedName(slice);
    if (text.empty()) return;
    if (text.find(' ') != std::string::npos) {
      warn(where, "blanks inside the number " + inQuotes(slice) + ": read as " + value);
      return;
    }
    const bool point = text.find('.') != std::string::npos;
    const bool exponent = text.find_first_of("EeDd") != std::string::npos;
    if (f.kind == Layout::Item::Kind::kReal && f.decimals > 0 && !point && !exponent) {
      warn(where, "no decimal point in " + inQuotes(slice) + ": read with " + std::to_string(f.decimals) +
                      " implied decimals as " + value);
    } else if (f.kind == Layout::Item::Kind::kInteger && slice.back() == ' ') {
      warn(where, inQuotes(slice) + " does not end in the field's last column: read as " + value);
    }
  }

  // Works in two passes: first the three names are read, then the files are looked for. A missing
  // line ends it at once, because the later names would be missing too.
  bool checkFileList() {
    const std::vector<std::string> lines = linesOf(kFileListFileName);
    const char* roles[] = {"site list file", "statistics list file", "wind list file"};
    std::string* names[] = {&siteList_, &statisticsList_, &windList_};
    note(std::string(kFileListFileName) + ":");
    for (int i = 0; i < 3; ++i) {
      if (static_cast<size_t>(i) >= lines.size()) {
        error(std::string(kFileListFileName) + ", line " + std::to_string(i + 1), "end of file: the " +
                                                                                    std::string(roles[i]) +
                                                                                    " is not named");
        return false;
      }
      std::vector<FieldRead> r = checkRecord(kFileListFileName, i + 1, lines[static_cast<size_t>(i)],
                                             list_files::fileListRecordLayout(), {roles[i]});
      *names[i] = r[0].text;
    }
    // In the loop below present() stands before "&& all", so it is called for each list even after
    // one has failed, and all missing lists are reported together.
    bool all = true;
    for (int i = 0; i < 3; ++i)
      all = present(*names[i], std::string(kFileListFileName) + ", line " + std::to_string(i + 1)) && all;
    // The lists are opened once and stay open for all runs; checkRun searches them without opening
    // them again.
    if (all) {
      siteListFile_.open((dir_ / siteList_).string());
      statisticsListFile_.open((dir_ / statisticsList_).string());
      windListFile_.open((dir_ / windList_).string());
    }
    return all;
  }

  // What checkRun needs from a site file after it has been checked: the coordinates for choosing
  // stations, the years and cycles for the realization test, and the measured weather file.
  struct Site {
    float latitude = 0.0f, longitude = 0.0f;
    std::int32_t inputVariablesCode = 0;
    std::int32_t years = 0;
    std::int32_t generatorCycles = 0;
    std::string dailyWeatherFile;
  };

  // Returns nothing when a needed line is missing or a run parameter is unreadable. Values that
  // are readable but out of range are reported and the site is still returned, so that the station
  // files of the run get checked as well.
  std::optional<Site> checkSite(const std::string& name) {
    const std::vector<std::string> lines = linesOf(name);
    auto need = [&](size_t count, const char* what) {
      if (lines.size() >= count) return true;
      error(name + ", line " + std::to_string(lines.size() + 1), std::string("end of file: no ") + what);
      return false;
    };
    if (!need(site_file::kRunParametersLine, "run parameter line")) return std::nullopt;
    const std::vector<FieldRead> run = checkRecord(
        name, site_file::kRunParametersLine, lines[site_file::kRunParametersLine - 1], site_file::runParameterLayout(),
        {"years", "beginYear", "beginMonth", "beginDay", "(not used)", "inputVariablesCode", "generatorCycles",
         "ignoreLeapYears"});
    // The tests below use these integers directly, so none of them may come from a field that
    // could not be read.
    if (std::any_of(run.begin(), run.end(), [](const FieldRead& r) { return !r.ok; })) return std::nullopt;
    const std::string line4 = name + ", line 4";
    const std::int32_t year = run[1].integer, month = run[2].integer, day = run[3].integer;
    if (month < 1 || month > 12) {
      error(line4, "beginning month " + std::to_string(month) + " is not a month 1-12");
    } else if (day < 1) {
      error(line4, "start day " + std::to_string(day) + " is below 1");
    } else {
      // Reached only with a month of 1 to 12, because the month selects the length. The last run
      // parameter, ignoreLeapYears, and the year decide how much February is shortened.
      const int length = kMonthLength(month) - (month == 2 ? leapFreeOf(year, run[7].integer) : 0);
      if (day > length)
        warn(line4, "start day " + std::to_string(day) + " is outside month " + std::to_string(month) + " (" +
                        std::to_string(length) + " days): the run starts on a later date of the calendar");
    }
    if (!need(site_file::kCoordinatesLine, "site coordinates line")) return std::nullopt;
    const std::vector<FieldRead> coordinates = checkRecord(
        name, site_file::kCoordinatesLine, lines[site_file::kCoordinatesLine - 1], site_file::coordinatesLayout(),
        {"latitude", "longitude", "alphaAdjustment", "elevation", "p5mxYears", "BTA", "EXPK", "windPower"});
    Site site;
    site.latitude = coordinates[0].real;
    site.longitude = coordinates[1].real;
    site.inputVariablesCode = run[5].integer;
    site.years = run[0].integer;
    site.generatorCycles = run[6].integer;
    const std::string line5 = name + ", line 5";
    // Written as a negated range so that a NaN, for which both comparisons are false, is reported
    // as well.
    if (!(site.latitude >= -90.0f && site.latitude <= 90.0f))
      error(line5, "latitude " + realText(site.latitude) + " is outside -90 to 90");
    if (!(site.longitude >= -180.0f && site.longitude <= 180.0f))
      warn(line5, "longitude " + realText(site.longitude) + " is outside -180 to 180");
    // With a code of 0 or below the file name line is not needed and dailyWeatherFile stays empty,
    // which checkRun takes as nothing to check. The same holds when the line is missing, after the
    // error.
    if (site.inputVariablesCode > 0) {
      if (!need(site_file::kDailyWeatherFileLine,
                "daily weather file name, although the input-variables code is above 0"))
        return site;
      site.dailyWeatherFile =
          checkRecord(name, site_file::kDailyWeatherFileLine, lines[site_file::kDailyWeatherFileLine - 1],
                      site_file::dailyWeatherFileNameLayout(), {"dailyWeatherFileName"})[0]
              .text;
    }
    return site;
  }

  void checkStatistics(const std::string& name) {
    if (!firstLook(name)) return;
    const std::vector<std::string> lines = linesOf(name);
    if (lines.size() < static_cast<size_t>(statistics_file::kFirstLine)) {
      error(name + ", line " + std::to_string(lines.size() + 1), "end of file: no monthly values");
      return;
    }
    // The probe line decides between the layouts once, and all value lines are then read with that
    // one layout.
    const StatisticsLayout layout = statistics_file::probe(lines[statistics_file::kProbeLine - 1]);
    note("  " + name + ": the " + statistics_file::layoutName(layout) + " (from the first " +
         std::to_string(statistics_file::fieldWidth(StatisticsLayout::kWide)) + " columns of line " +
         std::to_string(statistics_file::kProbeLine) + ")");
    for (size_t i = 0; i < statistics_file::kLines.size(); ++i) {
      // index counts from 0 and skips the header lines, so the line number reported is index + 1.
      // The file's lines must stand in the order of kLines, since a line is named by its position
      // alone.
      const size_t index = i + statistics_file::kHeaderLines;
      if (index >= lines.size()) {
        error(name + ", line " + std::to_string(index + 1),
              "end of file: no " + std::string(statistics_file::kLines[i].name) + " line");
        return;
      }
      checkRecord(name, static_cast<int>(index + 1), lines[index], statistics_file::lineLayout(layout),
                  monthlyNames(statistics_file::kLines[i].name));
    }
  }

  // The opt-in station model file beside the statistics file: its entries,
  // the repairs of its correlations (warnings) and what a run stops at.
  void checkStationModel(const std::string& name) {
    std::error_code ignored;
    // Absence is normal here and gives a note, not a finding. present() is called after this test,
    // so it reports just what exists but cannot be used, such as a directory.
    if (!fs::exists(dir_ / name, ignored)) {
      note("  no station model file " + name + ": the generic temperature and radiation model");
      return;
    }
    if (!present(name, "")) return;
    note("  station model file " + name + " (the fitted model)");
    if (!firstLook(name)) return;
    StationModelNotes notes;
    // readStationModel reports a fault by throwing Stop. It is caught here so that it becomes an
    // error of this one file, and the wind and daily weather files are still checked.
    try {
      InputFile file((dir_ / name).string());
      readStationModel(file, &notes);
    } catch (const Stop& stop) {
      // "DIR/NAME, line N: what" -> where "NAME, line N", what.
      const std::string& m = stop.message();
      const size_t line = m.find(", line ");
      // The search for the colon starts at ", line ", so a colon followed by a blank in the
      // directory part is not taken for the end of the line number. A message without this form is
      // reported whole.
      const size_t colon = m.find(": ", line == std::string::npos ? 0 : line);
      if (line != std::string::npos && colon != std::string::npos) {
        error(name + m.substr(line, colon - line), m.substr(colon + 2));
      } else {
        error(name, m);
      }
      return;
    }
    for (const std::string& entry : notes.entries) note("  " + name + ", " + entry);
    for (const StationModelNotes::Repair& repair : notes.repairs)
      warn(name + ", line " + std::to_string(repair.line), repair.what);
  }

  void checkWind(const std::string& name) {
    if (!firstLook(name)) return;
    const std::vector<std::string> lines = linesOf(name);
    const size_t speeds = wind_file::kSpeedLine - 1;
    for (size_t index = speeds; index < static_cast<size_t>(wind_file::kLines); ++index) {
      if (index >= lines.size()) {
        error(name + ", line " + std::to_string(index + 1),
              "end of file: the wind file has " + std::to_string(wind_file::kLines) + " lines");
        return;
      }
      // Rows are named by their distance from the speed line: that line itself is WSPD, the next
      // one direction 1, and so on to the last line of the file.
      const std::string label = index == speeds ? "WSPD" : "direction " + std::to_string(index - speeds);
      checkRecord(name, static_cast<int>(index + 1), lines[index], wind_file::lineLayout(), monthlyNames(label));
    }
  }

  void checkDailyWeather(const std::string& name, const std::string& runName) {
    // The run writes files with these three endings, so a measured file of the same name would be
    // input and output at once. This stands before firstLook because it depends on the run name: a
    // file already checked for one run can still clash with another.
    for (const char* extension : {".OUT", ".DLY", ".ERR"})
      if (name == runName + extension)
        error(name, "it is both the measured input and an output of run " + runName);
    if (!firstLook(name)) return;
    const std::vector<std::string> lines = linesOf(name, 1);
    if (lines.empty()) {
      warn(name, "no records: the run generates every day");
      return;
    }
    checkRecord(
        name, 1, lines[0], daily_record::firstMeasuredLayout(),
        {"year", "month", "day", "radiation", "tmax", "tmin", "precipitation", "humidity", "wind", "(not used)"});
    // Every record, read as a stream: a measured file may be long.
    constexpr auto kUnread = daily_record::kUnreadRadiationColumns;
    constexpr auto kRead = daily_record::kMeasuredRadiationColumns;
    int cut = 0, first = 0;
    InputFile file((dir_ / name).string());
    int line = 0;
    for (std::string_view record; file.nextRecord(record);) {
      ++line;
      const std::string_view unread = kUnread.in(record);
      if (unread.find_first_not_of(' ') != std::string_view::npos) {
        if (cut++ == 0) first = line;
      }
    }
    if (cut > 0)
      warn(name + ", line " + std::to_string(first),
           "column " + std::to_string(kUnread.first) + " is not read, so radiation is read from columns " +
               std::to_string(kRead.first) + "-" + std::to_string(kRead.last()) + " only; " + std::to_string(cut) +
               " record(s) have text in it");
  }

  static std::vector<std::string> monthlyNames(const std::string& label) {
    std::vector<std::string> names;
    for (const char* month : kMonthNames) names.push_back(label + " " + month);
    return names;
  }

  // True the first time a station file is met; later runs refer back to it.
  bool firstLook(const std::string& name) {
    // insert reports whether the name was new, so the test and the marking are one step. Names are
    // compared as written. Site files do not pass through here, because checkRun needs their
    // values for each run.
    if (looked_.insert(name).second) return true;
    note("  " + name + ": as above");
    return false;
  }

  // Follows one run from its record to the files it would use. The site comes first, because its
  // coordinates go into the choice of the statistics and wind files. A return ends the check of
  // this run alone; run() goes on with the next record.
  void checkRun(const RunRecord& record, int n) {
    const std::string runName = trimmedName(rightAdjusted(record.runName));
    note("run " + std::to_string(n) + " " + inQuotes(runName) + ": site " + std::to_string(record.siteNumber) +
         ", statistics " + std::to_string(record.statisticsNumber) + ", wind " + std::to_string(record.windNumber) +
         (record.realization ? ", realization " + std::to_string(record.realization->number) + " (" +
                                   streamFamilyName(record.realization->family) + " streams)"
                             : std::string()));
    const std::string runWhere = std::string(kRunControlFileName) + ", run " + std::to_string(n);
    if (runName.empty()) error(runWhere, "the run name is empty");
    if (hasControlCharacter(record.runName)) error(runWhere, "the run name holds a control character");

    std::optional<ListedName> siteFile = findByNumber(siteListFile_, record.siteNumber);
    if (!siteFile) {
      error(siteList_, "no site number " + std::to_string(record.siteNumber) + " (" + runWhere + ")");
      return;
    }
    const std::string siteName = trimmedName(siteFile->name);
    if (!present(siteName, siteList_ + ", site " + std::to_string(record.siteNumber))) return;
    note("  site file " + siteName);
    std::optional<Site> site = checkSite(siteName);
    if (!site) return;
    // A realization is judged against the site's years, so it has to wait until the site file has
    // been read. The clash with generator cycles is reported only if the realization has no
    // problem of its own.
    if (record.realization) {
      if (const std::string problem = realizationProblem(*record.realization, site->years); !problem.empty())
        error(runWhere, problem);
      else if (record.realization->number > 0 && site->generatorCycles > 0)
        error(runWhere, "realization " + std::to_string(record.realization->number) + " and " +
                            std::to_string(site->generatorCycles) + " generator cycles in " + siteName +
                            ": a realization replaces the cycles, give one or the other");
    }

    const StationPick statistics = statisticsPick(record.statisticsNumber);
    // The earlier choice is passed in and the result stored in its place, so that a later run
    // which asks for the previous file gets this one.
    statisticsFile_ = chooseStationFile(statisticsListFile_, statistics, record.statisticsNumber, site->latitude,
                                        site->longitude, statisticsFile_);
    if (!statisticsFile_ && statistics == StationPick::kByNumber) {
      error(statisticsList_, "no statistics number " + std::to_string(record.statisticsNumber) + " (" + runWhere + ")");
      return;
    }
    if (!statisticsFile_) {
      // name is declared in the condition and exists in that branch only. The station model is
      // looked for under a name made from the statistics file's, so it is checked only when that
      // file is present.
      error(runWhere, "no monthly statistics file chosen and no previous run's to use");
    } else if (const std::string name = trimmedName(statisticsFile_->name); present(name, statisticsList_)) {
      note("  statistics file " + name);
      checkStatistics(name);
      checkStationModel(stationModelFileName(name));
    }

    const StationPick wind = windPick(record.windNumber);
    // Chosen in the same way as the statistics file but carried separately, so a run can keep the
    // previous wind file while it changes the statistics.
    windFile_ =
        chooseStationFile(windListFile_, wind, record.windNumber, site->latitude, site->longitude, windFile_);
    if (!windFile_ && wind == StationPick::kByNumber) {
      error(windList_, "no wind number " + std::to_string(record.windNumber) + " (" + runWhere + ")");
      return;
    }
    if (!windFile_) {
      error(runWhere, wind == StationPick::kPrevious ? "wind number -1, but there is no previous run's wind file"
                                                     : "no monthly wind file chosen and no previous run's to use");
    } else if (const std::string name = trimmedName(windFile_->name); present(name, windList_)) {
      note("  wind file " + name);
      checkWind(name);
    }

    // Measured weather is checked last and needs both a code above 0 and a name; otherwise the run
    // has no daily file to check.
    if (site->inputVariablesCode > 0 && !site->dailyWeatherFile.empty()) {
      if (present(site->dailyWeatherFile, siteName + ", line 6")) {
        note("  daily weather file " + site->dailyWeatherFile);
        checkDailyWeather(site->dailyWeatherFile, runName);
      }
    }
  }

  fs::path dir_;
  InputCheck c_;
  std::string siteList_, statisticsList_, windList_;
  // Opened by checkFileList, and only when all three lists are present; run() does not reach
  // checkRun otherwise.
  InputFile siteListFile_, statisticsListFile_, windListFile_;
  std::optional<ListedName> statisticsFile_, windFile_;  // carried from run to run, as a run does
  std::set<std::string> looked_;
};

}  // namespace

int InputCheck::count(Severity severity) const { return severity == Severity::kError ? errors : warnings; }

// Errors outrank warnings: three warnings alone give 1, the same with one error give 2, and no
// findings give 0.
int InputCheck::exitStatus() const {
  if (count(Severity::kError) > 0) return 2;
  return count(Severity::kWarning) > 0 ? 1 : 0;
}

InputCheck checkInputs(const std::filesystem::path& directory, InputCheck sinks) {
  // Constructed outside the try block, so that it still exists in the handler with the findings
  // made before the exception.
  Checker checker(directory, std::move(sinks));
  try {
    return checker.run();
  } catch (const Stop& stop) {
    // A file that cannot be read on (a read error of the system, an
    // overlong record) ends the check with what was found so far.
    return checker.stopped(stop);
  }
}

}  // namespace kova
