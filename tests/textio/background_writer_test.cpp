#include "textio/background_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "textio/memory_file_system.h"
#include "textio/text_file.h"

namespace kova {
namespace {

// A work that notes its number and thread, after waiting for its gate when
// it has one, and gives `result`.
class Noted final : public BackgroundWriter::Work {
 public:
  Noted(int number, std::vector<int>& order) : number_(number), order_(order) {}
  int run() override {
    if (gate_ != nullptr) gate_->wait();
    order_.push_back(number_);
    thread = std::this_thread::get_id();
    return result;
  }
  void waitFor(const std::shared_future<void>& gate) { gate_ = &gate; }

  std::thread::id thread;
  int result = 0;

 private:
  int number_;
  std::vector<int>& order_;
  const std::shared_future<void>* gate_ = nullptr;
};

// Work handed over while the thread is busy with the first queues up, and
// is done in the order it was handed over, all on the one thread.
TEST(BackgroundWriter, DoesTheWorkInTheOrderHandedOver) {
  constexpr int kWorks = 200;
  BackgroundWriter writer;
  std::promise<void> open;
  const std::shared_future<void> gate = open.get_future().share();
  std::vector<int> order;
  std::vector<std::unique_ptr<Noted>> works;
  std::vector<BackgroundWriter::Ticket> tickets(kWorks);
  for (int i = 0; i < kWorks; ++i) works.push_back(std::make_unique<Noted>(i, order));
  works[0]->waitFor(gate);
  for (int i = 0; i < kWorks; ++i) writer.submit(tickets[i], *works[i]);
  open.set_value();  // every work was handed over before the first could end
  for (int i = kWorks - 1; i >= 0; --i) EXPECT_EQ(writer.await(tickets[i]), 0);
  std::vector<int> expected;
  for (int i = 0; i < kWorks; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  for (const auto& w : works) EXPECT_EQ(w->thread, works[0]->thread);
  EXPECT_NE(works[0]->thread, std::this_thread::get_id());
}

// The thread hands work over to itself (a block filled while it makes
// records): done at once, before the hand-over returns, or it would wait
// behind the work that hands it over.
TEST(BackgroundWriter, WorkHandedOverFromItsOwnThreadIsDoneAtOnce) {
  BackgroundWriter writer;
  std::vector<int> order;
  Noted inner(2, order);
  inner.result = EIO;
  BackgroundWriter::Ticket innerTicket;
  struct Outer final : BackgroundWriter::Work {
    BackgroundWriter* writer;
    Noted* inner;
    BackgroundWriter::Ticket* innerTicket;
    std::vector<int>* order;
    std::thread::id thread;
    int run() override {
      thread = std::this_thread::get_id();
      order->push_back(1);
      writer->submit(*innerTicket, *inner);
      order->push_back(3);
      return 0;
    }
  } outer;
  outer.writer = &writer;
  outer.inner = &inner;
  outer.innerTicket = &innerTicket;
  outer.order = &order;
  BackgroundWriter::Ticket outerTicket;
  writer.submit(outerTicket, outer);
  EXPECT_EQ(writer.await(outerTicket), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(inner.thread, outer.thread);
  EXPECT_NE(outer.thread, std::this_thread::get_id());
  EXPECT_EQ(writer.await(innerTicket), EIO);
}

TEST(BackgroundWriter, ResultComesOnceAndWithoutThreadWorkIsDoneAtOnce) {
  for (const bool threaded : {true, false}) {
    BackgroundWriter writer;
    writer.allowThread(threaded);
    std::vector<int> order;
    Noted work(1, order);
    work.result = ENOSPC;
    BackgroundWriter::Ticket ticket;
    writer.submit(ticket, work);
    if (!threaded) {
      EXPECT_EQ(order, std::vector<int>{1}) << "done before the hand-over returns";
      EXPECT_EQ(work.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(writer.await(ticket), ENOSPC);
    EXPECT_EQ(writer.await(ticket), 0);
    BackgroundWriter::Ticket never;
    EXPECT_EQ(writer.await(never), 0) << "nothing handed over";
    if (threaded) {
      EXPECT_NE(work.thread, std::this_thread::get_id());
    }
  }
}

// Each file system has its own writer: work held up on one does not hold up
// the other's.
TEST(BackgroundWriter, WritersOfTwoFileSystemsAreApart) {
  MemoryFileSystem one, other;
  ASSERT_NE(&one.backgroundWriter(), &other.backgroundWriter());
  std::promise<void> open;
  const std::shared_future<void> gate = open.get_future().share();
  std::vector<int> heldOrder, freeOrder;
  Noted held(1, heldOrder), unheld(2, freeOrder);
  held.waitFor(gate);
  BackgroundWriter::Ticket heldTicket, freeTicket;
  one.backgroundWriter().submit(heldTicket, held);
  other.backgroundWriter().submit(freeTicket, unheld);
  EXPECT_EQ(other.backgroundWriter().await(freeTicket), 0);
  EXPECT_EQ(freeOrder, std::vector<int>{2});
  open.set_value();
  EXPECT_EQ(one.backgroundWriter().await(heldTicket), 0);
  EXPECT_NE(held.thread, unheld.thread);
}

// A sink whose first write waits for its gate and then fails, as a disk
// that fills while the program goes on; later writes succeed.
class FailingFirstWrite final : public ByteSink {
 public:
  FailingFirstWrite(const std::shared_future<void>& gate, std::vector<std::thread::id>& writers)
      : gate_(gate), writers_(writers) {}
  int write(std::string_view) override {
    writers_.push_back(std::this_thread::get_id());
    if (writers_.size() > 1) return 0;
    gate_.wait();
    return ENOSPC;
  }
  int close() override { return 0; }

 private:
  std::shared_future<void> gate_;
  std::vector<std::thread::id>& writers_;
};

// A full block fails on the writer's thread while the file takes more
// bytes; the failure is the file's next block's, or its close's, once.
TEST(BackgroundWriter, FailureOfABlockIsReportedAtTheNextBlockOrClose) {
  for (const bool atClose : {false, true}) {
    BackgroundWriter writer;
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    std::vector<std::thread::id> writers;
    OutputFile out;
    out.open("RUN.DLY", std::make_unique<FailingFirstWrite>(gate, writers), writer);
    const std::string block(OutputFile::kBufferSize, 'b');
    out.writeRaw(block);  // handed over: the write waits at the gate
    EXPECT_NO_THROW(out.writeRaw(std::string(1000, 'c'))) << "the block is not done yet";
    open.set_value();
    std::string message;
    try {
      if (atClose) {
        out.close();
      } else {
        out.writeRaw(block);  // fills the next block, which awaits the first
      }
    } catch (const Stop& stop) {
      message = stop.message();
      EXPECT_EQ(stop.status(), ExitStatus::kSystemFailure);
    }
    EXPECT_EQ(message, "RUN.DLY: cannot write: No space left on device") << (atClose ? "close" : "next block");
    EXPECT_NO_THROW(out.close()) << "reported once";
    ASSERT_EQ(writers.size(), 1u) << "nothing written after the failed block";
    EXPECT_NE(writers[0], std::this_thread::get_id());
  }
}

// Notes where and in which turn it ran; the pause keeps the thread busy
// while the test goes on.
class NotedWork final : public BackgroundWriter::Work {
 public:
  NotedWork(std::vector<int>& order, int id, std::chrono::milliseconds pause)
      : order_(order), id_(id), pause_(pause) {}
  int run() override {
    std::this_thread::sleep_for(pause_);
    where = std::this_thread::get_id();
    order_.push_back(id_);
    return 0;
  }
  std::thread::id where;

 private:
  std::vector<int>& order_;
  int id_;
  std::chrono::milliseconds pause_;
};

TEST(BackgroundWriterSuspend, WaitsForHandedOverWorkThenWorksAtOnceInOrder) {
  BackgroundWriter writer;
  std::vector<int> order;
  NotedWork slow(order, 1, std::chrono::milliseconds(50));
  NotedWork meanwhile(order, 2, std::chrono::milliseconds(0));
  NotedWork after(order, 3, std::chrono::milliseconds(0));
  BackgroundWriter::Ticket first, second, third;

  writer.submit(first, slow);
  writer.suspend(true);
  EXPECT_EQ(order, std::vector<int>{1}) << "suspending returned before the thread's work was done";
  writer.submit(second, meanwhile);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(meanwhile.where, std::this_thread::get_id());
  EXPECT_NE(slow.where, std::this_thread::get_id());

  writer.suspend(false);
  writer.submit(third, after);
  EXPECT_EQ(writer.await(third), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(after.where, std::this_thread::get_id());
  EXPECT_EQ(writer.await(first), 0);
  EXPECT_EQ(writer.await(second), 0);
}

}  // namespace
}  // namespace kova
