#include "textio/background_writer.h"

#include <system_error>

namespace kova {

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::submit(Ticket& ticket, Work& work) {
  std::unique_lock lock(mutex_);
  if (!started_ && allowed_ && !suspended_ && !unavailable_) {
    try {
      thread_ = std::thread([this] { run(); });
      started_ = true;
    } catch (const std::system_error&) {
      unavailable_ = true;
    }
  }
  if (!allowed_ || suspended_ || unavailable_ || std::this_thread::get_id() == thread_.get_id()) {
    lock.unlock();
    ticket.pending_ = false;
    ticket.error_ = work.run();
    return;
  }
  ticket.pending_ = true;
  ticket.error_ = 0;
  ticket.work_ = &work;
  ticket.next_ = nullptr;
  if (last_ != nullptr) {
    last_->next_ = &ticket;
  } else {
    first_ = &ticket;
  }
  last_ = &ticket;
  lock.unlock();
  work_.notify_one();
}

void BackgroundWriter::allowThread(bool allowed) {
  std::lock_guard lock(mutex_);
  allowed_ = allowed;
}

void BackgroundWriter::suspend(bool suspended) {
  std::unique_lock lock(mutex_);
  if (suspended) done_.wait(lock, [&] { return first_ == nullptr && !running_; });
  suspended_ = suspended;
}

int BackgroundWriter::await(Ticket& ticket) {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return !ticket.pending_; });
  const int error = ticket.error_;
  ticket.error_ = 0;
  return error;
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return first_ != nullptr || ending_; });
    if (first_ == nullptr) return;  // ending, and nothing left to do
    Ticket& job = *first_;
    first_ = job.next_;
    if (first_ == nullptr) last_ = nullptr;
    running_ = true;
    lock.unlock();
    const int error = job.work_->run();
    lock.lock();
    running_ = false;
    job.error_ = error;
    job.pending_ = false;
    done_.notify_all();
  }
}

}  // namespace kova
