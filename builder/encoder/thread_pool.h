// A fixed set of worker threads that run submitted jobs in order of submission; with one thread, jobs run at once
// in the thread that submits them.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThreadPool {
 public:
  // threads 0 means one per core.
  explicit ThreadPool(unsigned threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  unsigned Threads() const { return Workers.empty() ? 1 : static_cast<unsigned>(Workers.size()); }

  // Runs job on a worker; its result, or the exception it threw, comes through the future.
  template <class Job>
  auto Submit(Job job) -> std::future<decltype(job())> {
    using Result = decltype(job());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    std::future<Result> result = task->get_future();
    Enqueue([task] { (*task)(); });
    return result;
  }

 private:
  void Enqueue(std::function<void()> job);
  void Work();

  std::vector<std::thread> Workers;
  std::deque<std::function<void()>> Queue;
  std::mutex Lock;
  std::condition_variable Wake;
  bool Stopping = false;
};
