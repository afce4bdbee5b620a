#pragma once

#include <array>
#include <exception>
#include <vector>

#include "reports/daily_record.h"
#include "textio/background_writer.h"
#include "textio/store_past_caches.h"
#include "textio/text_file.h"

namespace kova {

// The daily records of a run, made on the thread of the daily file's
// background writer (the one that writes its blocks, so a block the records
// fill is written at once where they are made): the daily loop adds each
// day's values, which collect in a batch; a full batch is handed over, and
// its records are made and written to the daily file while the loop fills
// the other batch. The records and their order are
// those of writeDailyRecord called day by day.
//
// While batches are out the daily file belongs to the queue: the caller
// writes to it, flushes or closes it only after finish(). A failure to
// write the file (a Stop) comes back from add() or finish(). Destroyed
// without finish() (a stop on its way), the queue still writes the days it
// was given and waits for them, reporting nothing: the first failure is
// the one the program reports.
class DailyRecordQueue {
 public:
  static constexpr int kBatchDays = 2048;

  // REQUIRES: daily open.
  DailyRecordQueue(OutputFile& daily, const DailyTrailer& trailer);
  ~DailyRecordQueue();
  DailyRecordQueue(const DailyRecordQueue&) = delete;
  DailyRecordQueue& operator=(const DailyRecordQueue&) = delete;

  // REQUIRES: trailer's run name, station and clock unchanged until finish().
  void add(const DailyRecordValues& day, bool withTrailer) {
    if (withTrailer) [[unlikely]]
      filling_->trailerAt = static_cast<int>(next_ - filling_->days.data());
    // Past the caches: the background thread reads the batch next. The
    // hand-over fences the stores.
    storePastCaches(*next_++, day);
    if (next_ == end_) [[unlikely]]
      handOver();
  }
  // Every day added is in the daily file's buffer when this returns.
  void finish();

 private:
  // Each batch, and the queue's own place to add, on cache lines of their
  // own: the background thread reads a batch while the loop adds to the
  // other, and a line both write would pass between their processors on
  // every day.
  class alignas(64) Batch final : public BackgroundWriter::Work {
   public:
    int run() override;

    std::vector<DailyRecordValues> days;  // kBatchDays, made with the queue
    int count = 0;
    int trailerAt = -1;  // the day that carries the station trailer, if any
    OutputFile* file = nullptr;
    const DailyTrailer* trailer = nullptr;
    std::exception_ptr failure;  // the Stop of a write that failed
    BackgroundWriter::Ticket ticket;
  };

  void handOver();
  // The batch being filled counts the days added to it.
  void closeFilling() { filling_->count = static_cast<int>(next_ - filling_->days.data()); }
  // The other batch becomes the one filled, empty.
  void switchBatches();
  // Waits for the batch; its failure is thrown when `report`.
  void awaitBatch(Batch& batch, bool report);

  std::array<Batch, 2> batches_;
  alignas(64) Batch* filling_;
  Batch* other_;  // out, or written
  DailyRecordValues* next_;  // where the next day goes in filling_
  DailyRecordValues* end_;
  DailyTrailer trailer_;
  BackgroundWriter& writer_;  // the daily file's
};

}  // namespace kova
