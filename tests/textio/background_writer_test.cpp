#include "textio/background_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kova {
namespace {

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
  BackgroundWriter& writer = BackgroundWriter::instance();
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
