/*
 * Scans one text of 3000 LED lines and a 20000-character label on four threads at once, and
 * expects each scan to succeed with 3001 entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "modular/type_description.h"

namespace {

// Long texts cross the reader's pieces; scans on several threads share nothing.
TEST(TypeDescription, LongTextsAndConcurrentScans) {
  std::string text = "WIDTH 640\n";
  for (int i = 0; i < 3000; ++i) text += "LED 1, 2, 3, 4, " + std::to_string(i) + ", item\n";
  text += "LABEL \"" + std::string(20000, 'x') + "\"\n";
  std::vector<std::thread> threads;
  std::vector<int> results(4, -1);
  std::vector<size_t> counts(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The loop counter t is captured by value because it changes while the threads run; each
    // thread writes only its own element of the presized vectors.
    threads.emplace_back([&, t] {
      t_type_description_parse parse;
      results[t] = type_description_scan(&parse, text.c_str());
      counts[t] = parse.entries.size();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(results[t], type_description_ok);
    EXPECT_EQ(counts[t], 3001u);
  }
}

}  // namespace
