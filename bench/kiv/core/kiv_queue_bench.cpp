// The cost of moving parameter messages and MIDI-sized records through the lock-free queue,
// as the audio thread sees it: one push and one pop per record.
#include <benchmark/benchmark.h>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "kiv/core/kiv_message.h"
#include "kiv/services/kiv_synth_queue.h"

namespace {

void BM_MessagePushPop(benchmark::State& state) {
  KivSimpleSynthQueue queue;
  const t_message message = message_make(message_int, 3, 605, 64);
  t_message out;
  for (auto _ : state) {
    queue.Push(message);
    queue.Pop(&out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessagePushPop);

// A block's worth of records pushed, then drained at once (the synth's start-of-block drain).
void BM_BlockDrain(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  KivInterruptSafeQueue<t_message> queue(10000);
  const t_message message = message_make(message_float, 1, 600, 0);
  t_message out;
  for (auto _ : state) {
    for (int i = 0; i < records; ++i) queue.Push(message);
    while (queue.Pop(&out)) benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_BlockDrain)->Arg(16)->Arg(1024);

}  // namespace
