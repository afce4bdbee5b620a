#include "reports/daily_record_queue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "textio/memory_file_system.h"
#include "textio/stop.h"

namespace kova {
namespace {

constexpr int kBatch = DailyRecordQueue::kBatchDays;

class DailyRecordQueueTest : public ::testing::Test {
 protected:
  DailyRecordQueueTest() {
    station_.latitude = 47.44f;
    station_.longitude = -122.31f;
    station_.elevation = 113.0f;
  }
  // Days whose fields take every kind of text: signs, ties, overflow.
  static DailyRecordValues dayNumber(int i) {
    const float x = static_cast<float>(i % 997) * 0.37f - 120.0f;
    return {static_cast<std::int32_t>(1990 + i / 365), 1 + i % 12, 1 + i % 31, x, -x * 0.5f, x * 0.125f,
            static_cast<float>(i % 50) * 0.005f, 0.5f + static_cast<float>(i % 7) * 0.1f, x * 9.0f};
  }
  // The daily file of `days` days written one call a day.
  std::string oneByOne(int days, int trailerAt) {
    MemoryFileSystem files;
    OutputFile out;
    out.open("RUN.DLY", files);
    for (int i = 0; i < days; ++i) writeDailyRecord(out, dayNumber(i), trailer(), i == trailerAt);
    out.close();
    return files.content("RUN.DLY");
  }
  DailyTrailer trailer() const { return DailyTrailer{&runName_, &station_, &runClock_}; }

  StationParameters station_;
  std::string runName_ = "             SEATTLE";
  RunClock runClock_{2026, 12, 22, 9, 30, 0};
};

TEST_F(DailyRecordQueueTest, GivesTheRecordsOfOneCallADay) {
  struct Case {
    int days;
    int trailerAt;
  };
  const Case cases[] = {{0, -1},         {1, 0},           {14, -1},        {15, 14},
                        {kBatch - 1, 14}, {kBatch, 14},     {kBatch + 1, kBatch}, {3 * kBatch + 17, 14},
                        {2 * kBatch + 5, kBatch + 3}};
  for (const Case& c : cases) {
    MemoryFileSystem files;
    OutputFile out;
    out.open("RUN.DLY", files);
    {
      DailyRecordQueue queue(out, trailer());
      for (int i = 0; i < c.days; ++i) queue.add(dayNumber(i), i == c.trailerAt);
      queue.finish();
      out.writeRecord("AFTER");  // the file is the caller's again
    }
    out.close();
    EXPECT_EQ(files.content("RUN.DLY"), oneByOne(c.days, c.trailerAt) + "AFTER\r\n")
        << c.days << " days, trailer on day " << c.trailerAt;
  }
}

// A stop on its way: the days given still reach the file, in order.
TEST_F(DailyRecordQueueTest, DestroyedWithoutFinishWritesTheDaysGiven) {
  for (const int days : {5, kBatch + 5, 2 * kBatch}) {
    MemoryFileSystem files;
    OutputFile out;
    out.open("RUN.DLY", files);
    {
      DailyRecordQueue queue(out, trailer());
      for (int i = 0; i < days; ++i) queue.add(dayNumber(i), i == 14);
    }
    EXPECT_TRUE(out.abandon());
    EXPECT_EQ(files.content("RUN.DLY"), oneByOne(days, 14)) << days << " days";
  }
}

// A daily file that cannot be written stops the run with the file's own
// message: from the queue's next hand-over or finish() once a block has
// failed, otherwise when the file is closed.
TEST_F(DailyRecordQueueTest, WriteFailureComesBack) {
  struct Case {
    int days;
    bool fromQueue;
  };
  for (const Case c : {Case{100, false}, Case{10 * kBatch, true}}) {
    MemoryFileSystem files;
    files.failWrites("RUN.DLY", 1000, ENOSPC);
    OutputFile out;
    out.open("RUN.DLY", files);
    std::string fromQueue, fromClose;
    int added = 0;
    try {
      DailyRecordQueue queue(out, trailer());
      for (; added < c.days; ++added) queue.add(dayNumber(added), false);
      queue.finish();
    } catch (const Stop& stop) {
      fromQueue = stop.message();
      EXPECT_EQ(stop.status(), ExitStatus::kSystemFailure);
    }
    try {
      out.close();
    } catch (const Stop& stop) {
      fromClose = stop.message();
    }
    const std::string noSpace = "RUN.DLY: cannot write: No space left on device";
    EXPECT_EQ(fromQueue, c.fromQueue ? noSpace : "") << c.days << " days";
    if (c.fromQueue) {
      // The first block fails within the first batch's records, and the
      // file reports it at its next block, in the second batch; the
      // hand-over after that batch stops.
      EXPECT_LT(added, 3 * kBatch);
    }
    EXPECT_EQ(fromClose, c.fromQueue ? "" : noSpace) << c.days << " days: reported once";
    EXPECT_EQ(files.content("RUN.DLY").size(), 1000u);
  }
}

}  // namespace
}  // namespace kova
