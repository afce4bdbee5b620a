#include "reports/daily_record_queue.h"

#include <utility>

namespace kova {

DailyRecordQueue::DailyRecordQueue(OutputFile& daily, const DailyTrailer& trailer)
    : filling_(&batches_[0]), other_(&batches_[1]), trailer_(trailer), writer_(daily.backgroundWriter()) {
  for (Batch& b : batches_) {
    b.days.resize(kBatchDays);
    b.file = &daily;
    b.trailer = &trailer_;
  }
  next_ = filling_->days.data();
  end_ = next_ + kBatchDays;
}

DailyRecordQueue::~DailyRecordQueue() {
  awaitBatch(*other_, false);
  closeFilling();
  if (!other_->failure) filling_->run();
}

int DailyRecordQueue::Batch::run() {
  try {
    const DailyRecordValues* const day = days.data();
    const int n = count, trailerDay = trailerAt;
    for (int i = 0; i < n; ++i) writeDailyRecord(*file, day[i], *trailer, i == trailerDay);
  } catch (...) {
    failure = std::current_exception();
  }
  return 0;
}

void DailyRecordQueue::switchBatches() {
  std::swap(filling_, other_);
  filling_->count = 0;
  filling_->trailerAt = -1;
  next_ = filling_->days.data();
  end_ = next_ + kBatchDays;
}

void DailyRecordQueue::handOver() {
  closeFilling();
  fenceStoresPastCaches();  // the days stored around the caches are there for the other thread
  writer_.submit(filling_->ticket, *filling_);
  awaitBatch(*other_, false);
  switchBatches();  // the batch awaited is the one filled now
  if (filling_->failure) std::rethrow_exception(std::exchange(filling_->failure, nullptr));
}

void DailyRecordQueue::finish() {
  awaitBatch(*other_, true);
  closeFilling();
  filling_->run();
  Batch& rest = *filling_;
  switchBatches();  // the batch just written waits as the other one
  if (rest.failure) std::rethrow_exception(std::exchange(rest.failure, nullptr));
}

void DailyRecordQueue::awaitBatch(Batch& batch, bool report) {
  writer_.await(batch.ticket);
  if (report && batch.failure) std::rethrow_exception(std::exchange(batch.failure, nullptr));
}

}  // namespace kova
