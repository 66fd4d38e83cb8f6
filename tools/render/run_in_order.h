#pragma once
// Work on several threads with its results taken in order: the render tool measures the factory
// presets side by side and prints each as soon as it and every one before it are done.

#include <functional>

// Runs work(i) for every i in [0, count) on up to `jobs` threads (with one job, on the calling
// thread), and done(i) on the calling thread in the order of i, each once work(0) to work(i)
// have finished. A work that answers false stops the run: no work starts after it, and done is
// called for no i from the first that failed on. Answers whether every work succeeded.
bool run_in_order(int count, int jobs, const std::function<bool(int)>& work,
                  const std::function<void(int)>& done);
