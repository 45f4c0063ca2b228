#include "lha/lh5_segment_pool.h"

#include <algorithm>
#include <utility>

#include "lha/lh5_encoder.h"

namespace parvelox::lha {

Lh5SegmentPool::Lh5SegmentPool(unsigned workers) {
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::exception&) {
    // Fewer workers than asked for still parse everything; the waiting threads do the rest.
  }
}

Lh5SegmentPool::~Lh5SegmentPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void Lh5SegmentPool::Run(Lh5SegmentTask& task) {
  try {
    const Lh5ParserLease parser;
    parser->Parse(task.History(), task.Segment(), task.rounds, task.parse);
    PlanInnerBlocks(task.parse);
  } catch (...) {
    task.failure_ = std::current_exception();
  }
}

void Lh5SegmentPool::Submit(Lh5SegmentTask& task) {
  {
    std::lock_guard lock(mutex_);
    task.state_ = Lh5SegmentTask::State::kQueued;
    task.submitter_ = std::this_thread::get_id();
    task.failure_ = nullptr;
    if (workers_.empty()) return;
    queue_.push_back(&task);
  }
  queued_.notify_one();
}

// While a worker parses `task`, the waiting thread parses what other threads queued rather than
// idle. It leaves its own later segments to the workers: it is the thread that reads and submits
// them, and while it parsed one the workers ran out of work.
void Lh5SegmentPool::Wait(Lh5SegmentTask& task) {
  std::unique_lock lock(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  while (task.state_ != Lh5SegmentTask::State::kDone) {
    Lh5SegmentTask* next = nullptr;
    if (task.state_ == Lh5SegmentTask::State::kQueued) {
      next = &task;
      queue_.erase(std::remove(queue_.begin(), queue_.end(), &task), queue_.end());
    } else if (const auto other = std::find_if(
                   queue_.begin(), queue_.end(),
                   [&](const Lh5SegmentTask* queued) { return queued->submitter_ != self; });
               other != queue_.end()) {
      next = *other;
      queue_.erase(other);
    }
    if (next == nullptr) {
      done_.wait(lock);
      continue;
    }
    next->state_ = Lh5SegmentTask::State::kRunning;
    lock.unlock();
    Run(*next);
    lock.lock();
    next->state_ = Lh5SegmentTask::State::kDone;
    done_.notify_all();
  }
  task.state_ = Lh5SegmentTask::State::kIdle;
  if (task.failure_) std::rethrow_exception(std::exchange(task.failure_, nullptr));
}

void Lh5SegmentPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Lh5SegmentTask& task = *queue_.front();
    queue_.pop_front();
    task.state_ = Lh5SegmentTask::State::kRunning;
    lock.unlock();
    Run(task);
    lock.lock();
    task.state_ = Lh5SegmentTask::State::kDone;
    done_.notify_all();
  }
}

}  // namespace parvelox::lha
