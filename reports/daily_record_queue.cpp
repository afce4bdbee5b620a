#include "reports/daily_record_queue.h"

#include <utility>

namespace kova {

DailyRecordQueue::DailyRecordQueue(OutputFile& daily, const DailyTrailer& trailer) : trailer_(trailer) {
  for (Batch& b : batches_) {
    b.days.resize(kBatchDays);
    b.file = &daily;
    b.trailer = &trailer_;
  }
}

DailyRecordQueue::~DailyRecordQueue() {
  Batch& rest = batches_[filling_];
  Batch& other = batches_[filling_ ^ 1];
  awaitBatch(other, false);
  if (rest.count > 0 && !other.failure) rest.run();
  rest.count = 0;
}

int DailyRecordQueue::Batch::run() {
  try {
    for (int i = 0; i < count; ++i) writeDailyRecord(*file, days[i], *trailer, i == trailerAt);
  } catch (...) {
    failure = std::current_exception();
  }
  return 0;
}

void DailyRecordQueue::handOver() {
  Batch& full = batches_[filling_];
  BackgroundWriter::instance().submit(full.ticket, full);
  filling_ ^= 1;
  Batch& next = batches_[filling_];
  awaitBatch(next, false);
  next.count = 0;
  next.trailerAt = -1;
  if (next.failure) std::rethrow_exception(std::exchange(next.failure, nullptr));
}

void DailyRecordQueue::finish() {
  Batch& rest = batches_[filling_];
  Batch& other = batches_[filling_ ^ 1];
  awaitBatch(other, true);
  rest.run();
  rest.count = 0;
  rest.trailerAt = -1;
  if (rest.failure) std::rethrow_exception(std::exchange(rest.failure, nullptr));
}

void DailyRecordQueue::awaitBatch(Batch& batch, bool report) {
  BackgroundWriter::instance().await(batch.ticket);
  if (report && batch.failure) std::rethrow_exception(std::exchange(batch.failure, nullptr));
}

}  // namespace kova
