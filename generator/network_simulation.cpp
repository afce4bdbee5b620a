#include "generator/network_simulation.h"

#include <memory>
#include <stdexcept>

#include "records/calendar.h"

namespace kova {
namespace {

// The draws of every day of the current year, by day of the year's run
// (0 for its first simulated day) and station.
class YearDraws {
 public:
  YearDraws(NetworkField& field) : field_(field), n_(static_cast<size_t>(field.stations())) {
    days_.resize(static_cast<size_t>(kMostDays) * n_);
  }
  void newYear() { filled_ = 0; }
  const SharedDraws& of(const SimulationClock& clock, size_t station) {
    const auto day = static_cast<size_t>(clock.dayOfYear - clock.startDayOfYear);
    if (day == filled_) {
      field_.nextDay(clock.month, days_.data() + day * n_);
      ++filled_;
    } else if (day > filled_) {
      throw std::logic_error("a network station ran ahead of the first");
    }
    return days_[day * n_ + station];
  }

 private:
  static constexpr int kMostDays = 366;
  NetworkField& field_;
  size_t n_;
  size_t filled_ = 0;
  std::vector<SharedDraws> days_;
};

class StationColumn final : public SharedDrawSource {
 public:
  StationColumn(YearDraws& year, size_t station) : year_(year), station_(station) {}
  const SharedDraws& today(const SimulationClock& clock) override { return year_.of(clock, station_); }

 private:
  YearDraws& year_;
  size_t station_;
};

}  // namespace

std::string networkCalendarProblem(const std::vector<NetworkStation>& stations) {
  if (stations.empty()) return {};
  const RunParameters& first = *stations.front().run;
  for (size_t k = 1; k < stations.size(); ++k) {
    const RunParameters& r = *stations[k].run;
    const std::string which = "station " + std::to_string(k + 1);
    if (r.years != first.years) return which + " runs " + std::to_string(r.years) + " years, station 1 " + std::to_string(first.years);
    if (r.beginYear != first.beginYear || r.beginMonth != first.beginMonth || r.beginDay != first.beginDay)
      return which + " starts on another date than station 1";
    if (r.ignoreLeapYears != first.ignoreLeapYears) return which + " treats leap years otherwise than station 1";
  }
  return {};
}

void runNetwork(NetworkField& field, const std::vector<NetworkStation>& stations) {
  YearDraws year(field);
  std::vector<StationColumn> columns;
  columns.reserve(stations.size());
  std::vector<std::unique_ptr<StationDays>> days;
  days.reserve(stations.size());
  for (size_t k = 0; k < stations.size(); ++k) {
    columns.emplace_back(year, k);
    days.push_back(std::make_unique<StationDays>(*stations[k].state, *stations[k].run, nullptr, *stations[k].sink,
                                                 &columns[k]));
  }
  for (;;) {
    year.newYear();
    bool more = false;
    for (auto& station : days) more = station->nextYear() || more;
    if (!more) break;
  }
}

}  // namespace kova
