/*
 * Writes the comparison of an observed and a generated series as one HTML page with its style and
 * SVG figures inline. formatHtmlReport cuts the generated series into blocks as long as the
 * observed record, summarizes them and, if there are enough, validates them too; the spread over
 * the blocks gives the bands that the figures shade and the monthly tables print.
 * calibrationTargets judges the whole series against fixed limits. The closing section recovers
 * the generating run from the output file beside the daily file and turns it into a command line.
 * Text that comes from the inputs is escaped before it enters the page.
 */
#include "tools/stats/figures/html_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "textio/stop.h"
#include "tools/stats/figures/block_bands.h"
#include "tools/stats/figures/rainfall_figure.h"
#include "tools/stats/figures/svg_plot.h"
#include "tools/stats/figures/validation_figure.h"
#include "tools/stats/series/export.h"

namespace kova::stats {

namespace {

constexpr double kPanelWidth = 300.0;
constexpr double kPanelHeight = 250.0;
// Periods count from 1: 1 to 12 are the months and 13 the year. Arrays hold them from 0, so period
// m sits at index m - 1 and the year at index 12.
constexpr int kYear = 13;

// The class names here are written out again in the strings that build the tables and figures:
// "met" and "missed" in the targets, "outside" in the monthly tables. Renaming one here alone
// loses its styling without any error.
const char* kStyle = R"(body{font-family:"DejaVu Sans",Arial,sans-serif;margin:24px;color:#222;max-width:1320px}
h1{font-size:22px}h2{font-size:18px;margin-top:32px;border-bottom:1px solid #ccc}
table{border-collapse:collapse;margin:8px 0 16px;font-size:12px}
td,th{border:1px solid #ddd;padding:2px 6px;text-align:right}th{background:#f3f3f3}
td.name,th.name{text-align:left}.met{color:#1a7f37;font-weight:bold}.missed{color:#b42318;font-weight:bold}
.outside{background:#fde2e1}pre{font-size:11px;background:#fafafa;border:1px solid #eee;padding:8px;overflow-x:auto}
.figures{display:flex;flex-wrap:wrap}figure{margin:4px}figure svg{display:block;max-width:100%;height:auto}
p.note{font-size:12px;color:#555})";

std::string html(const std::string& text) { return escapeXml(text); }

// The svg element is left open so that panels can be appended to the string; the caller adds the
// closing tag. There is no XML declaration because the figure is embedded in an HTML page.
std::string svgOpen(double width, double height) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fixed(width, 0) + "\" height=\"" + fixed(height, 0) +
         "\" viewBox=\"0 0 " + fixed(width, 0) + " " + fixed(height, 0) +
         "\" font-family=\"DejaVu Sans, Arial, sans-serif\" role=\"img\">\n<rect width=\"100%\" height=\"100%\" "
         "fill=\"white\"/>\n";
}

// The band of each quantity and period ([quantity][month - 1], [12] the year).
using Bands = std::vector<std::array<Band, kYear>>;

// Compares the observed summary with every block in turn and gathers, for a quantity and period,
// the generated values of the blocks. The result has one entry per quantity in the order of the
// argument, which lets formatHtmlReport use the same index for both.
Bands bandsOf(const std::vector<ComparedQuantity>& quantities, const MonthlySummary& observed,
              const std::vector<MonthlySummary>& blocks) {
  std::vector<std::vector<ComparedQuantity>> byBlock;
  for (const MonthlySummary& b : blocks) byBlock.push_back(compareSummaries(observed, b));
  Bands bands(quantities.size());
  for (size_t q = 0; q < quantities.size(); ++q)
    for (int m = 1; m <= kYear; ++m) {
      // A block adds a value only if it has the same label at the same position, so a list that
      // differs in length or order cannot mix two quantities. Blank values are passed over, and
      // therefore the number of values can differ from month to month.
      std::vector<double> values;
      for (const std::vector<ComparedQuantity>& block : byBlock)
        if (q < block.size() && block[q].label == quantities[q].label)
          if (std::optional<float> v = block[q].generatedAt(m)) values.push_back(static_cast<double>(*v));
      // The count is of values and not of blocks: with six blocks of which two are blank in a
      // month, four values remain and that month has no band.
      if (values.size() < kFewestBlocks) continue;
      std::sort(values.begin(), values.end());
      bands[q][static_cast<size_t>(m - 1)] = {quantile(values, kBandLow), quantile(values, kBandHigh)};
    }
  return bands;
}

// A blank month still gets a point, with NaN as its value, so that the curve breaks there instead
// of joining the months on either side.
PlotSeries monthly(const ComparedQuantity& q, bool observed) {
  PlotSeries s;
  s.colour = observed ? kObservedColour : kGeneratedColour;
  s.dashed = !observed;
  s.filled = observed;
  for (int m = 1; m <= 12; ++m) {
    std::optional<float> v = observed ? q.observedAt(m) : q.generatedAt(m);
    s.points.emplace_back(m, v ? static_cast<double>(*v) : std::numeric_limits<double>::quiet_NaN());
  }
  return s;
}

// The thirteenth entry, the year, is cut off because the x axis has places for the months alone.
// Blank months split the shading into separate areas.
std::vector<PlotSeries> bandAreas(const std::array<Band, kYear>& band) {
  std::vector<double> months;
  for (int m = 1; m <= 12; ++m) months.push_back(m);
  return areasOf(months, std::vector<Band>(band.begin(), band.begin() + 12), kGeneratedColour);
}

// The y axis is fitted to both curves and to the band together, so that shading wider than the
// curves still lies within the range. With no value at all, low stays above high and the axis is
// left at 0 to 0 without ticks.
std::string monthlyFigure(const ComparedQuantity& q, const std::array<Band, kYear>& band) {
  double low = 1e300, high = -1e300;
  auto widen = [&](std::optional<double> v) {
    if (v && std::isfinite(*v)) {
      low = std::min(low, *v);
      high = std::max(high, *v);
    }
  };
  for (int m = 1; m <= 12; ++m) {
    if (auto v = q.observedAt(m)) widen(static_cast<double>(*v));
    if (auto v = q.generatedAt(m)) widen(static_cast<double>(*v));
    widen(band[static_cast<size_t>(m - 1)].low);
    widen(band[static_cast<size_t>(m - 1)].high);
  }
  Panel panel{0.0, 0.0, kPanelWidth, kPanelHeight, q.label, q.description, "", 0.5, 12.5, 0.0, 0.0, {}, {}};
  static const char kInitials[] = "JFMAMJJASOND";
  for (int m = 1; m <= 12; ++m) panel.xTicks.emplace_back(static_cast<double>(m), std::string(1, kInitials[m - 1]));
  if (low <= high) {
    Axis axis = niceAxis(low, high);
    panel.yLow = axis.low;
    panel.yHigh = axis.high;
    panel.yTicks = ticksOf(axis);
  }
  std::vector<PlotSeries> series = bandAreas(band);
  series.push_back(monthly(q, true));
  series.push_back(monthly(q, false));
  std::string svg = svgOpen(kPanelWidth, kPanelHeight);
  drawPanel(svg, panel, series);
  return svg + "</svg>\n";
}

// A missing value becomes an empty cell, which keeps the columns of the table in place and cannot
// be taken for a zero.
std::string value(std::optional<double> v, int decimals) { return v ? fixed(*v, decimals) : ""; }

std::optional<double> asDouble(std::optional<float> v) {
  if (!v) return std::nullopt;
  return static_cast<double>(*v);
}

// The row helper calls its cell function for periods 1 to 13, matching the twelve month headings
// and YR. A cell function returns the whole td element, so that the observed row can choose a
// class for each cell.
std::string monthlyTable(const ComparedQuantity& q, const std::array<Band, kYear>& band) {
  std::string t = "<table class=\"monthly\"><tr><th class=\"name\">" + html(q.label) + "</th>";
  for (int m = 1; m <= 12; ++m) t += std::string("<th>") + monthName(m) + "</th>";
  t += "<th>YR</th></tr>\n";
  auto row = [&](const char* name, auto&& cell) {
    t += std::string("<tr><td class=\"name\">") + name + "</td>";
    for (int m = 1; m <= kYear; ++m) t += cell(m);
    t += "</tr>\n";
  };
  row("observed", [&](int m) {
    const Band& b = band[static_cast<size_t>(m - 1)];
    std::optional<float> o = q.observedAt(m);
    // Both edges count as inside: with a band from 40 to 60 an observed 60 is left plain and 60.1
    // is marked. Testing low is enough before reading high, because bandsOf sets the two together.
    // The comparison uses the unrounded values, so a marked cell may print the same digits as the
    // edge.
    bool outside = o && b.low && (static_cast<double>(*o) < *b.low || static_cast<double>(*o) > *b.high);
    return std::string(outside ? "<td class=\"outside\">" : "<td>") + value(asDouble(o), q.decimals) + "</td>";
  });
  row("generated", [&](int m) { return "<td>" + value(asDouble(q.generatedAt(m)), q.decimals) + "</td>"; });
  row("blocks 5%", [&](int m) { return "<td>" + value(band[static_cast<size_t>(m - 1)].low, q.decimals) + "</td>"; });
  row("blocks 95%", [&](int m) { return "<td>" + value(band[static_cast<size_t>(m - 1)].high, q.decimals) + "</td>"; });
  row("difference", [&](int m) { return "<td>" + value(asDouble(q.differenceAt(m)), q.decimals) + "</td>"; });
  return t + "</table>\n";
}

// A validation panel of the page, its own figure, with the band of the
// blocks as long as the observed record (validation_figure.h).
std::string validationFigure(ValidationPanel which, const ValidationResults& r,
                             const std::vector<ValidationResults>& blocks) {
  std::string svg = svgOpen(kPanelWidth, kPanelHeight);
  drawValidationPanel(svg, which, r, blocks, 0.0, 0.0, kPanelWidth, kPanelHeight);
  return svg + "</svg>\n";
}

// Each block of the generated series checked against the observed record,
// as the whole series is; a block that cannot be is left out of the bands.
std::vector<ValidationResults> validateBlocks(const ObservedSeries& observed, const std::vector<ObservedSeries>& blocks) {
  std::vector<ValidationResults> results;
  for (const ObservedSeries& b : blocks) {
    // The try stands inside the loop so that a Stop costs one block and the others still count.
    // The result can thus be shorter than the input, and its positions need not match those of the
    // blocks.
    try {
      results.push_back(validateSeries(observed, b));
    } catch (const Stop&) {
    }
  }
  return results;
}

// What the .OUT beside a generated .DLY (same name) says about the run that
// wrote both: its first page header (program, date and time of the run,
// the three title lines), the input files its headers name, and the
// realization when one was made. Empty when there is no such file.
std::vector<std::string> runOfDailyFile(const std::string& dailyPath) {
  const size_t dot = dailyPath.find_last_of('.');
  const size_t slash = dailyPath.find_last_of('/');
  // A dot before the last slash belongs to a directory: "v1.2/run" has no extension, and cutting
  // at that dot would name a file in the wrong place.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string stem = dailyPath.substr(0, dot), extension = dailyPath.substr(dot);
  std::ifstream in(stem + (extension == ".dly" ? ".out" : ".OUT"), std::ios::binary);
  if (!in) return {};
  // Without the record's padding and the runs of blanks of its columns.
  auto trimmed = [](const std::string& line) {
    std::string t;
    for (char c : line) {
      if (c == '\r') continue;
      if (c == ' ' && (t.empty() || t.back() == ' ')) continue;
      t += c;
    }
    if (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  // The seed report comes after the statistics tables of the first page;
  // a line longer than any kova writes is cut, so that a file that is no
  // .OUT cannot make this read much.
  constexpr int kLinesRead = 400;
  constexpr size_t kLongestLine = 400;
  std::vector<std::string> raw;
  for (int n = 0; n < kLinesRead && in; ++n) {
    std::string line;
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get())
      if (line.size() < kLongestLine) line += static_cast<char>(c);
    raw.push_back(line);
  }
  std::vector<std::string> lines;
  // The header is expected on the second line and the titles on the fourth to sixth, so fewer than
  // six lines, or a second line that does not start with KOVA once trimmed, means this is not the
  // output sought.
  if (raw.size() < 6 || trimmed(raw[1]).rfind("KOVA ", 0) != 0) return {};
  lines.push_back(trimmed(raw[1]));
  for (size_t i = 3; i < 6; ++i)
    if (!trimmed(raw[i]).empty()) lines.push_back(trimmed(raw[i]));
  // The input files: the lines after each page header's titles, five
  // blanks in, one name each.
  std::vector<std::string> files;
  // Counted from its header line, a page has its titles at +2 to +4 and its file names from +5,
  // the same spacing as in the first page, where the header is at index 1. The header is matched
  // untrimmed, with exactly four blanks before KOVA.
  for (size_t header = 1; header + 5 < raw.size(); ++header) {
    if (raw[header].rfind("    KOVA ", 0) != 0) continue;
    for (size_t i = header + 5; i < raw.size(); ++i) {
      const std::string name = trimmed(raw[i]);
      // A name has exactly five blanks before it and none inside. The first line that breaks this
      // pattern ends the list of the page; the size test comes before the look at index 5, which
      // needs six characters.
      if (raw[i].rfind("     ", 0) != 0 || raw[i].size() < 6 || raw[i][5] == ' ' || name.empty() ||
          name.find(' ') != std::string::npos)
        break;
      // Later page headers can name the same files again, so a name is kept once, in the order of
      // its first appearance.
      if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
    }
  }
  if (!files.empty()) {
    std::string joined = "inputs:";
    for (const std::string& f : files) joined += " " + f;
    lines.push_back(joined);
  }
  std::string realization = "no realization: the default streams";
  for (const std::string& r : raw)
    if (r.find("OF REALIZATION") != std::string::npos) {
      const std::string t = trimmed(r);
      // Dashes that lead the line are ornament and are dropped. The search for another character
      // cannot fail here, because the line is known to contain "OF REALIZATION".
      realization = t.substr(t.find_first_not_of('-'));
      break;
    }
  // The realization has to stay the last line: formatHtmlReport passes run.back() to runCommand,
  // which reads the number from it.
  lines.push_back(realization);
  return lines;
}

// A word made wholly of the listed characters stays as it is. Anything else, the empty word
// included, goes into single quotes, within which a POSIX shell expands nothing. A single quote
// cannot stand inside them, so it closes the quotes, adds an escaped one and opens them again:
// it's becomes 'it'\''s'.
std::string quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                      "0123456789-_./=:,+") == std::string::npos)
    return argument;
  std::string q = "'";
  for (char c : argument) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Follows the same naming rule as runOfDailyFile: ".dly" pairs with ".out", any other extension
// with ".OUT". The path must contain a dot, or the second substr throws; the caller ensures this
// by asking only after runOfDailyFile has returned lines.
std::string outputBeside(const std::string& dailyPath) {
  const size_t dot = dailyPath.find_last_of('.');
  return dailyPath.substr(0, dot) + (dailyPath.substr(dot) == ".dly" ? ".out" : ".OUT");
}

// The kova command that makes such a run: kova writes its outputs in its
// working directory, the one of the files.
std::string runCommand(const std::string& dailyPath, const std::string& realizationLine) {
  const size_t slash = dailyPath.find_last_of('/');
  // "out/a.DLY" gives "out" and "a.DLY" gives ".". For "/a.DLY" the slash itself is kept, as
  // cutting before it would leave an empty directory name.
  const std::string directory =
      slash == std::string::npos ? std::string(".") : dailyPath.substr(0, slash == 0 ? 1 : slash);
  std::string command = "kova -C " + quoted(directory);
  const std::string mark = "OF REALIZATION ";
  const size_t at = realizationLine.find(mark);
  // The default line from runOfDailyFile lacks this upper-case mark, so it leaves the plain
  // command. From "OF REALIZATION 7 (PCG32)" the number is 7, read up to the next blank, and the
  // streams option is added as well.
  if (at != std::string::npos) {
    const std::string rest = realizationLine.substr(at + mark.size());
    const std::string number = rest.substr(0, rest.find(' '));
    command += " --realization " + number;
    if (rest.find("(PCG32)") != std::string::npos) command += " --streams PCG32";
    command += "    # or a run record naming realization " + number;
  }
  return command;
}

// The count is of the blocks that passed validation, which may be fewer than those behind the
// monthly bands; it is 0 when validation of the blocks was not tried.
std::string validationNote(size_t blocks) {
  if (blocks < kFewestBlocks)
    return "No bands on these panels: fewer than " + std::to_string(kFewestBlocks) +
           " blocks of the generated series as long as the observed record.";
  return "Shaded: 5% to 95%, point by point, of the curves of the same " + std::to_string(blocks) +
         " blocks: the share of spells at least L days long, the Gumbel line fitted to each block's annual maxima "
         "(cut at the frame where it runs beyond), and each block's wet-day quantiles at the observed quantiles.";
}

std::string rainfallNote(const RainfallComparison& c) {
  return "Rainfall: each row's generated value (ring) and the 5% to 95% of its " + std::to_string(c.blocks) +
         " blocks of " + std::to_string(c.observedYears) +
         " years (bar), in percent of the observed value (100, dashed). Return levels: the observed peaks over "
         "threshold (solid, its 90% profile-likelihood interval shaded grey: the target's for 20 years) and the "
         "generated (dashed, the blocks' levels shaded).";
}

// Reads the station from the file the series came from. A Stop from that scan becomes a note in
// the page, so a generated series from some other kind of file still gets its report.
std::string stationSection(const ObservedSeries& generated) {
  try {
    ExportStation s = scanExportStation(generated.source);  // the position only
    return "<table><tr><th class=\"name\">run</th><td class=\"name\">" + html(s.name) +
           "</td></tr><tr><th class=\"name\">latitude</th><td class=\"name\">" + fixed(static_cast<double>(s.latitude), 2) +
           "</td></tr><tr><th class=\"name\">longitude</th><td class=\"name\">" + fixed(static_cast<double>(s.longitude), 2) +
           "</td></tr><tr><th class=\"name\">elevation</th><td class=\"name\">" + fixed(static_cast<double>(s.elevation), 1) +
           " m</td></tr><tr><th class=\"name\">from</th><td class=\"name\">" + html(s.positionSource) +
           "</td></tr></table>\n";
  } catch (const Stop&) {
    return "<p class=\"note\">The generated series is not a kova daily file with a station.</p>\n";
  }
}

}  // namespace

// Blocks follow one another without overlap, and a remainder shorter than a block is dropped: 10
// days in blocks of 3 give days 0 to 2, 3 to 5 and 6 to 8, and day 9 is unused. A length of 0
// returns early because start would never advance. The flags are copied along with the days, so
// that a block tells like the whole series which quantities it has.
std::vector<ObservedSeries> cutIntoBlocks(const ObservedSeries& series, size_t days) {
  std::vector<ObservedSeries> blocks;
  if (days == 0) return blocks;
  for (size_t start = 0; start + days <= series.days.size(); start += days) {
    ObservedSeries block;
    block.source = series.source;
    block.hasRadiation = series.hasRadiation;
    block.hasHumidity = series.hasHumidity;
    block.hasDewPoint = series.hasDewPoint;
    block.hasWindDirection = series.hasWindDirection;
    block.days.assign(series.days.begin() + static_cast<std::ptrdiff_t>(start),
                      series.days.begin() + static_cast<std::ptrdiff_t>(start + days));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

std::vector<MonthlySummary> summarizeBlocks(const ObservedSeries& series, size_t days, const SummaryOptions& options) {
  std::vector<MonthlySummary> blocks;
  for (const ObservedSeries& block : cutIntoBlocks(series, days)) blocks.push_back(summarizeMonthly(block, options));
  return blocks;
}

// Produces seven targets in a fixed order: two annual, two for the worst month, two for spells and
// one for temperature. A target whose values are missing is still listed, so the table keeps its
// rows whatever the input holds.
std::vector<CalibrationTarget> calibrationTargets(const std::vector<ComparedQuantity>& quantities,
                                                  const ValidationResults& validation) {
  auto find = [&](const char* label) -> const ComparedQuantity* {
    for (const ComparedQuantity& q : quantities)
      if (q.label == label) return &q;
    return nullptr;
  };
  // Signed percent of the observed value: 50 observed and 52 generated give +4. An observed value
  // that is not above zero yields 0, which avoids the division.
  auto relative = [](double o, double g) { return o > 0.0 ? 100.0 * (g - o) / o : 0.0; };
  std::vector<CalibrationTarget> targets;
  // The limit itself still counts as met, in either direction: with a limit of 3, -3.0 passes and
  // 3.1 does not. Without a value the target carries 0.0 but is marked unavailable and not met, so
  // readers must look at available before value.
  auto add = [&](std::string what, std::optional<double> v, double limit, const char* unit) {
    CalibrationTarget t{std::move(what), v.value_or(0.0), limit, unit, false, v.has_value()};
    t.met = t.available && std::fabs(t.value) <= limit;
    targets.push_back(t);
  };
  for (const char* label : {"DAYP", "PRCP"}) {
    const ComparedQuantity* q = find(label);
    std::optional<double> annual;
    if (q && q->observedAt(kYear) && q->generatedAt(kYear))
      annual = relative(static_cast<double>(*q->observedAt(kYear)), static_cast<double>(*q->generatedAt(kYear)));
    add(std::string(label == std::string("DAYP") ? "annual wet days" : "annual precipitation"), annual, 3.0, "%");
  }
  for (const char* label : {"DAYP", "PRCP"}) {
    const ComparedQuantity* q = find(label);
    std::optional<double> worst;
    int worstMonth = 0;
    // A quantity that is not in the list leaves q null, and the loop condition then skips the
    // search. The worst month is chosen by size but keeps its sign, so -9 beats +7; on a tie the
    // earlier month stays.
    for (int m = 1; q && m <= 12; ++m)
      if (q->observedAt(m) && q->generatedAt(m)) {
        double r = relative(static_cast<double>(*q->observedAt(m)), static_cast<double>(*q->generatedAt(m)));
        if (!worst || std::fabs(r) > std::fabs(*worst)) worst = r, worstMonth = m;
      }
    add(std::string(label == std::string("DAYP") ? "wet days" : "precipitation") + ", worst month" +
            (worstMonth ? std::string(" (") + monthName(worstMonth) + ")" : ""),
        worst, 8.0, "%");
  }
  for (int kind = 0; kind < 2; ++kind) {
    // The last period entry is the one for the whole series. A mean is compared only when both
    // sides have at least one spell, since there is no mean of none.
    const SpellComparison& c = validation.spells[static_cast<size_t>(kind)][kPeriods - 1];
    std::optional<double> r;
    if (c.observed.count > 0 && c.generated.count > 0) r = relative(c.observed.mean, c.generated.mean);
    add(kind == 0 ? "mean dry spell, whole series" : "mean wet spell, whole series", r, 10.0, "%");
  }
  // One target covers both temperatures: the largest difference among up to 24 monthly values,
  // with its label and month kept in at for the text. It is a difference in degrees and not a
  // percentage, hence the separate limit of 1.
  std::optional<double> worst;
  std::string at;
  for (const char* label : {"TMX", "TMN"})
    if (const ComparedQuantity* q = find(label))
      for (int m = 1; m <= 12; ++m)
        if (std::optional<float> d = q->differenceAt(m))
          if (!worst || std::fabs(static_cast<double>(*d)) > std::fabs(*worst)) {
            worst = static_cast<double>(*d);
            at = std::string(label) + " " + monthName(m);
          }
  add("monthly mean temperature, worst" + (at.empty() ? std::string() : " (" + at + ")"), worst, 1.0, " C");
  return targets;
}

// Assembles the page from top to bottom in one string. The blocks, bands and checks are worked out
// first because the figures, the notes and the tables further down share them, and so describe the
// same blocks.
std::string formatHtmlReport(const HtmlReportInput& in) {
  const MonthlySummary observed = summarizeMonthly(in.observed, in.summary);
  const size_t blockDays = in.observed.days.size();
  const std::vector<ObservedSeries> blockSeries = cutIntoBlocks(in.generated, blockDays);
  std::vector<MonthlySummary> blocks;
  for (const ObservedSeries& block : blockSeries) blocks.push_back(summarizeMonthly(block, in.summary));
  const Bands bands = bandsOf(in.quantities, observed, blocks);
  // Below the smallest number of blocks no band could be drawn, so the validation of the blocks is
  // skipped and an empty list is passed on to the panels.
  const std::vector<ValidationResults> blockChecks =
      blocks.size() >= kFewestBlocks ? validateBlocks(in.observed, blockSeries) : std::vector<ValidationResults>{};
  const std::string bandNote =
      blocks.size() >= kFewestBlocks
          ? "Shaded: 5% to 95% of the values of " + std::to_string(blocks.size()) +
                " consecutive blocks of the generated series, each as long as the observed record (" +
                std::to_string(blockDays) +
                " days): how far a record of that length may stray by chance alone. An observed value outside "
                "it (marked in the tables) is more than the sampling error of the observed record."
          : "No band: the generated series holds " + std::to_string(blocks.size()) + " blocks of " +
                std::to_string(blockDays) + " days (the observed record's length), fewer than " +
                std::to_string(kFewestBlocks) + ".";

  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  page += html("kova-stats compare: " + in.generatedName) + "</title>\n<style>\n" + kStyle + "\n</style>\n</head>\n<body>\n";
  page += "<h1>Observed against generated</h1>\n";
  page += "<h2 id=\"series\">Station and series</h2>\n";
  page += stationSection(in.generated);
  page += "<table><tr><th class=\"name\">observed</th><td class=\"name\">" + html(in.observedName) +
          "</td></tr><tr><th class=\"name\">generated</th><td class=\"name\">" + html(in.generatedName) +
          "</td></tr></table>\n";

  page += "<h2 id=\"targets\">Calibration targets</h2>\n<table><tr><th class=\"name\">target</th><th>difference</th>"
          "<th>limit</th><th class=\"name\">result</th></tr>\n";
  // Targets without a value are counted here as well, so "All targets met." appears only when
  // every target had a value within its limit.
  int missed = 0;
  for (const CalibrationTarget& t : calibrationTargets(in.quantities, in.validation)) {
    if (!t.met) ++missed;
    page += "<tr><td class=\"name\">" + html(t.what) + "</td><td>" +
            (t.available ? (t.value >= 0.0 ? "+" : "") + fixed(t.value, 2) + t.unit : std::string("no value")) +
            "</td><td>" + fixed(t.limit, 0) + t.unit + "</td><td class=\"name " + (t.met ? "met\">met" : "missed\">not met") +
            "</td></tr>\n";
  }
  page += "</table>\n<p class=\"note\">" +
          (missed == 0 ? std::string("All targets met.") : std::to_string(missed) + " not met.") +
          " Differences are generated against observed, relative for wet days, precipitation and spells.</p>\n";

  page += "<h2 id=\"figures\">Figures</h2>\n<p class=\"note\">Observed: solid black; generated: dashed orange. " +
          html(bandNote) + "</p>\n<div class=\"figures\">\n";
  for (size_t q = 0; q < in.quantities.size(); ++q)
    page += "<figure class=\"figure\">" + monthlyFigure(in.quantities[q], bands[q]) + "</figure>\n";
  page += "</div>\n<div class=\"figures\">\n";
  for (ValidationPanel p : kValidationPanels)
    page += "<figure class=\"figure\">" + validationFigure(p, in.validation, blockChecks) + "</figure>\n";
  page += "</div>\n<p class=\"note\">" + html(validationNote(blockChecks.size())) + "</p>\n";
  // Rainfall is optional. Its panels share one svg four panels wide, unlike the figures above,
  // which have an svg each.
  if (in.rainfall != nullptr) {
    std::string svg = svgOpen(4.0 * kPanelWidth, kPanelHeight);
    drawRainfallPanels(svg, *in.rainfall, 0.0, 0.0, kPanelWidth, kPanelHeight);
    page += "<div class=\"figures\">\n<figure class=\"figure\">" + svg + "</svg>\n</figure>\n</div>\n<p class=\"note\">" +
            html(rainfallNote(*in.rainfall)) + "</p>\n";
  }

  page += "<h2 id=\"monthly\">Monthly statistics</h2>\n";
  for (size_t q = 0; q < in.quantities.size(); ++q)
    page += "<p class=\"note\">" + html(in.quantities[q].description) + "</p>\n" +
            monthlyTable(in.quantities[q], bands[q]);

  page += "<h2 id=\"report\">The text report</h2>\n<pre>" + html(in.textReport) + "</pre>\n";
  page += "<h2 id=\"commands\">Commands</h2>\n<pre>";
  const std::vector<std::string> run = runOfDailyFile(in.generated.source);
  if (!run.empty()) {
    // What is known about the run is written as shell comments, so the block can be copied into a
    // shell as a whole and just the commands take effect.
    page += html("# the generated series, as " + outputBeside(in.generated.source) + " says:") + "\n";
    for (const std::string& line : run) page += html("#   " + line) + "\n";
    page += html(runCommand(in.generated.source, run.back())) + "\n";
  }
  for (const std::string& c : in.commands) page += html(c) + "\n";
  page += "</pre>\n</body>\n</html>\n";
  return page;
}

// Joins the words with blanks so that a shell splits them again into the same words. quoted never
// returns an empty string, so an empty line reliably means the first word, which gets no blank
// before it.
std::string shellCommand(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + quoted(w);
  return line;
}

}  // namespace kova::stats
