#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kova {

// A thread that takes work off the computation, such as writing full output
// blocks to their files or making a batch of records from their values,
// while the program goes on with what comes next. Each FileSystem owns one
// (FileSystem::backgroundWriter()), and the output files of that file
// system hand their blocks to it.
//
// Work is handed over with a Ticket of its own, and whoever handed it over
// must await the ticket before touching what the work uses again. Work is
// done in the order it was handed over; work handed over by the thread
// itself (a block filled while it makes records) is done at once. Not a
// thread pool: one thread, started with the first work; where no thread
// can be started, every work is done at once, as without this writer. The
// thread inherits the floating-point mode of the thread that starts it (in
// kova the program's, set at start-up, flush-to-zero included), so work on
// numbers gives the same bits on either.
class BackgroundWriter {
 public:
  class Work {
   public:
    // 0, or an errno value for the one who awaits the work.
    virtual int run() = 0;

   protected:
    ~Work() = default;
  };

  class Ticket {
   public:
    Ticket() = default;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

   private:
    friend class BackgroundWriter;
    bool pending_ = false;
    int error_ = 0;  // the work's result
    Work* work_ = nullptr;
    Ticket* next_ = nullptr;  // the queue of work handed over
  };

  BackgroundWriter() = default;
  // REQUIRES: every ticket awaited. Ends the thread.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // REQUIRES: the ticket not pending; `work` and what it uses stay valid
  // until the ticket is awaited.
  void submit(Ticket& ticket, Work& work);
  // Whether work may go to the thread (the default); when not, work handed
  // over from then on is done at once. For as many processes as processors,
  // where a second thread of each would only compete with the others.
  void allowThread(bool allowed);
  // While suspended, work is done at once even where the thread is allowed:
  // for work too short to make up for handing it over (a short run). To
  // keep the order, suspending first waits until the thread has done all
  // it was handed; a thread not yet started is not started meanwhile.
  void suspend(bool suspended);
  // Waits until the ticket's work is done; its result, once (0 when all
  // went well, when nothing was handed over, and when the result was taken
  // before).
  int await(Ticket& ticket);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable work_;  // work was handed over, or the writer ends
  std::condition_variable done_;  // work was done
  Ticket* first_ = nullptr;
  Ticket* last_ = nullptr;
  bool started_ = false;
  bool allowed_ = true;
  bool suspended_ = false;
  bool running_ = false;  // the thread is doing a work taken off the queue
  bool unavailable_ = false;  // the thread could not be started
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace kova
