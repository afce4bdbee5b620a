#pragma once

#include <string>

#include "generator/daily_loop.h"
#include "reports/accumulators.h"
#include "reports/daily_record.h"
#include "reports/daily_record_queue.h"
#include "reports/run_banner.h"
#include "textio/text_file.h"

namespace kova {

// The run's end of the daily loop: writes each day's record to the daily
// file (made on the background writer's thread, so the daily file is the
// run's again after finish()), feeds the accumulators, and closes their
// months and years, writing each year's table to the summary report. With
// a daily extra file, writes each day's extra record there too.
class DayReports final : public DaySink {
 public:
  DayReports(Accumulators& accumulators, OutputFile& daily, OutputFile& summary, const RunBanner& banner,
             const std::string& runName, const StationParameters& station, OutputFile* dailyExtra = nullptr)
      : accumulators_(accumulators),
        summary_(summary),
        banner_(banner),
        dailyExtra_(dailyExtra),
        records_(daily, DailyTrailer{&runName, &station, &banner.clock}) {}

  void day(const SimulationClock& clock, const DailyWeather& weather) override;
  void monthEnded(int month, int days) override;
  void yearEnded(int year) override;
  // After the daily loop: every daily record is in the daily file's buffer.
  void finish();

 private:
  Accumulators& accumulators_;
  OutputFile& summary_;
  const RunBanner& banner_;
  OutputFile* dailyExtra_;  // the daily extra file when the run writes one
  DailyRecordQueue records_;  // made while the loop goes on
};

// The measured days of a run, from its measured daily weather file. When the
// file ends it notes in the summary report from which day on the weather is
// generated.
class MeasuredDayFile final : public MeasuredDaySource {
 public:
  MeasuredDayFile(InputFile& file, OutputFile& summary) : file_(file), summary_(summary) {}

  bool next(const SimulationClock& clock, MeasuredDay& day) override;

 private:
  InputFile& file_;
  OutputFile& summary_;
};

}  // namespace kova
