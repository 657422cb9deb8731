#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace zenthra::support {

// Runs task(0) to task(count - 1) on `threads` threads, the caller's among them.
void ParallelFor(int count, int threads, auto task) {
  std::atomic<int> next = 0;
  const auto work = [&] {
    for (int i; (i = next++) < count;) task(i);
  };
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace zenthra::support
