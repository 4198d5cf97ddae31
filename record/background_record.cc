#include "record/background_record.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tx8conv {
namespace {

// Files that may wait for the thread: enough to even out a few large files, few enough
// that their logs take little memory.
constexpr std::size_t kMostWaiting = 64;
// The thread is woken for this many files, not for each: every wake-up costs a switch.
constexpr std::size_t kBatch = 16;
static_assert(kBatch < kMostWaiting);

class BackgroundRecord final : public RecordWriter {
 public:
  explicit BackgroundRecord(std::unique_ptr<RecordWriter> inner) : inner_(std::move(inner)) {
    waiting_.reserve(kMostWaiting);
  }
  ~BackgroundRecord() override { stop(); }

  bool begin(const RunHeader& header) override {
    if (!inner_->begin(header)) return false;
    thread_ = std::thread([this] { write_files(); });
    return true;
  }

  void add(RecordedFile file) override {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
    waiting_.push_back(std::move(file));
    if (waiting_.size() == kBatch) filled_.notify_one();
  }

  bool finish(const RunFooter& footer) override {
    stop();
    return inner_->finish(footer);
  }

 private:
  void write_files() {
    std::vector<RecordedFile> batch;
    batch.reserve(kMostWaiting);
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [this] { return waiting_.size() >= kBatch || done_; });
        if (waiting_.empty()) return;
        batch.swap(waiting_);
      }
      room_.notify_one();
      for (RecordedFile& file : batch) inner_->add(std::move(file));
      batch.clear();
    }
  }

  // Lets the thread write what waits and end.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    filled_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  std::unique_ptr<RecordWriter> inner_;
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable room_;
  std::vector<RecordedFile> waiting_;
  bool done_ = false;
  std::thread thread_;  // last: started once everything it uses is there
};

}  // namespace

std::unique_ptr<RecordWriter> in_background(std::unique_ptr<RecordWriter> inner) {
  return std::make_unique<BackgroundRecord>(std::move(inner));
}

}  // namespace tx8conv
