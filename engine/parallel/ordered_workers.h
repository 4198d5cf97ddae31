// Worker threads that take jobs in the order they are handed in and give the results back
// in that same order, for work that must look as if it were done one job after the other.
//
// One thread (the owner) submits and takes; the workers only run jobs, each through the
// same work function, which must be safe to call from several threads at once. A job's
// result waits until it is taken, so the owner decides how far the workers may run ahead
// by how many jobs it submits before taking. Every job's result is taken at most once;
// results not taken when the pool goes are dropped.
#ifndef TX8CONV_ENGINE_PARALLEL_ORDERED_WORKERS_H_
#define TX8CONV_ENGINE_PARALLEL_ORDERED_WORKERS_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tx8conv {

template <typename Job, typename Result>
class OrderedWorkers {
 public:
  using Work = std::function<Result(Job&)>;

  // Starts up to `threads` workers (fewer when the system gives fewer).
  OrderedWorkers(std::size_t threads, Work work) : work_(std::move(work)) {
    for (std::size_t i = 0; i < threads; ++i) {
      try {
        workers_.emplace_back([this] { run(); });
      } catch (const std::system_error&) {
        break;  // the workers started so far do the work
      }
    }
  }

  // Waits for the jobs under way and drops every job and result not taken.
  ~OrderedWorkers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    job_ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // The number of workers that started; with none, no job is ever done.
  std::size_t threads() const { return workers_.size(); }

  // The jobs submitted and not yet taken.
  std::size_t pending() const { return submitted_ - taken_; }

  void submit(Job job) {
    {
      std::lock_guard lock(mutex_);
      slots_.push_back({std::move(job), std::nullopt});
      ++submitted_;
    }
    job_ready_.notify_one();
  }

  // Waits for the result of the oldest job not yet taken and hands it over. There must be
  // such a job, and a worker to do it.
  Result take() {
    std::unique_lock lock(mutex_);
    if (!slots_.front().result) {
      // Once waiting, wait for a quarter of the jobs under way: one wake-up for several
      // results, while the workers keep three quarters to go on with.
      const std::size_t last = std::max<std::size_t>(slots_.size() / 4, 1) - 1;
      awaited_ = taken_ + last;
      owner_waiting_ = true;
      result_ready_.wait(lock, [&] { return slots_.front().result && slots_[last].result; });
      owner_waiting_ = false;
    }
    Result result = std::move(*slots_.front().result);
    slots_.pop_front();
    ++taken_;
    return result;
  }

 private:
  struct Slot {
    Job job;
    std::optional<Result> result;
  };

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      job_ready_.wait(lock, [&] { return stopping_ || started_ < submitted_; });
      if (stopping_) return;
      const std::size_t number = started_++;
      Job job = std::move(slots_[number - taken_].job);
      lock.unlock();
      Result result = work_(job);
      lock.lock();
      slots_[number - taken_].result = std::move(result);
      if (owner_waiting_ && (number == taken_ || number == awaited_)) result_ready_.notify_one();
    }
  }

  const Work work_;
  std::mutex mutex_;
  std::condition_variable job_ready_;     // workers wait here for a job
  std::condition_variable result_ready_;  // the owner waits here for the oldest result
  std::deque<Slot> slots_;                // from the oldest job not taken on
  std::size_t submitted_ = 0;             // jobs are numbered from 0 in submission order
  std::size_t started_ = 0;
  std::size_t taken_ = 0;
  std::size_t awaited_ = 0;  // the job whose result the owner waits for besides the oldest
  bool owner_waiting_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_PARALLEL_ORDERED_WORKERS_H_
