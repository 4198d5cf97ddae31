#include "engine/parallel/ordered_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tx8conv {
namespace {

// Jobs that finish out of order: later jobs are quicker.
int slow_square(int& job) {
  std::this_thread::sleep_for(std::chrono::microseconds((job * 7919) % 13 * 50));
  return job * job;
}

TEST(OrderedWorkersTest, ResultsComeInTheOrderOfTheJobsWhateverTheThreads) {
  for (std::size_t threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    OrderedWorkers<int, int> workers(threads, slow_square);
    ASSERT_EQ(workers.threads(), threads);
    std::vector<int> results;
    int next = 0;
    // Submit in uneven batches and take in between, as the batch run does.
    while (results.size() < 200) {
      for (int k = 0; k < 1 + next % 5 && next < 200; ++k) workers.submit(next++);
      while (workers.pending() > 3 || (next == 200 && workers.pending() > 0))
        results.push_back(workers.take());
    }
    for (int i = 0; i < 200; ++i) ASSERT_EQ(results[i], i * i) << "job " << i;
    EXPECT_EQ(workers.pending(), 0u);
  }
}

TEST(OrderedWorkersTest, EveryJobRunsOnceAndItsResultIsHandedOverOnce) {
  std::atomic<int> runs{0};
  OrderedWorkers<int, std::unique_ptr<int>> workers(3, [&](int& job) {
    ++runs;
    return std::make_unique<int>(job);
  });
  for (int i = 0; i < 100; ++i) workers.submit(i);
  for (int i = 0; i < 100; ++i) {
    const std::unique_ptr<int> result = workers.take();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, i);
  }
  EXPECT_EQ(runs.load(), 100);
}

TEST(OrderedWorkersTest, GoingWithJobsInFlightWaitsForThemAndDropsTheRest) {
  std::atomic<int> started{0};
  std::atomic<int> alive{0};  // results not yet destroyed
  struct Counted {
    explicit Counted(std::atomic<int>& count) : count(count) { ++count; }
    ~Counted() { --count; }
    std::atomic<int>& count;
  };
  {
    OrderedWorkers<int, std::unique_ptr<Counted>> workers(2, [&](int&) {
      ++started;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return std::make_unique<Counted>(alive);
    });
    for (int i = 0; i < 500; ++i) workers.submit(i);
    workers.take();
    while (started.load() < 4) std::this_thread::yield();
  }
  EXPECT_LT(started.load(), 500);  // the jobs not yet started never start
  EXPECT_EQ(alive.load(), 0);      // every result made was dropped with the pool
}

}  // namespace
}  // namespace tx8conv
