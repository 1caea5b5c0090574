// A fixed set of worker threads that run submitted jobs in order of submission; with one thread, jobs run at once
// in the thread that submits them.
#include "encoder/thread_pool.h"

#include <algorithm>

ThreadPool::ThreadPool(unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  if (threads == 1) return;
  Workers.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) Workers.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  Wake.notify_all();
  for (std::thread& worker : Workers) worker.join();
}

void ThreadPool::Enqueue(std::function<void()> job) {
  if (Workers.empty()) return job();
  {
    std::lock_guard<std::mutex> guard(Lock);
    Queue.push_back(std::move(job));
  }
  Wake.notify_one();
}

void ThreadPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> guard(Lock);
      Wake.wait(guard, [this] { return Stopping || !Queue.empty(); });
      // Jobs already queued still run, so that no future is left without its result.
      if (Queue.empty()) return;
      job = std::move(Queue.front());
      Queue.pop_front();
    }
    job();
  }
}
