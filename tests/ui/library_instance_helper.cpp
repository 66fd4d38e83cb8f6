// Another process on the user's library, for the tests of several instances on one file:
//   start APP KEY                    starts an instance of that identity and plays a chord;
//                                    prints its peak and the boxes it showed; 0 when it plays
//   stress APP KEY SECONDS INSTANCES NAME SEED
//                                    runs the stress of the instances (library_stress.h) on the
//                                    library of that identity; prints its summary; 0 when
//                                    nothing surprising happened and every start played
//   library PATH delete-node ID      deletes the tree node ID with its item, as the browser does
//   library PATH rename-node ID NAME renames the tree node ID
//   library PATH hold-write MS MARK  holds a unit of work (with a write in it) for MS
//                                    milliseconds, creating the file MARK once it holds it
//   library PATH hold-read MS MARK   holds a read (a query in progress) for MS milliseconds,
//                                    creating the file MARK once it holds it
//   library PATH hold-open MS MARK   keeps the library open (doing nothing) for MS milliseconds,
//                                    creating the file MARK once it has opened it
//   library PATH store-and-crash TEXT  stores TEXT as the last preset text and ends at once,
//                                    closing nothing, as a process that crashed
// Ends with 0 when the action worked, 1 when it failed (the reason printed) and 2 on bad usage.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/ui/library_instances_support.h"
#include "tests/ui/library_stress.h"

namespace {

int Start(const std::string& application_name, const std::string& product_key) {
  TestRegistry registry(application_name, product_key);
  SharedInteraction boxes;
  LyrantHeadlessVek vek;
  const InstanceRun run = start_and_play(vek);
  vek.Shutdown();
  std::printf("started=%d peak=%f\n", run.started ? 1 : 0, run.peak);
  for (const std::string& text : boxes.TakeTexts()) std::printf("box: %s\n", text.c_str());
  return run.Plays() ? 0 : 1;
}

int Stress(const std::vector<std::string>& args) {
  TestRegistry registry(args[1], args[2]);
  LibraryStressOptions options;
  options.seconds = std::atoi(args[3].c_str());
  options.instances = std::atoi(args[4].c_str());
  options.name = args[5];
  options.seed = static_cast<unsigned>(std::atoi(args[6].c_str()));
  const LibraryStressReport report = run_library_stress(options);
  std::printf("%s\n", report.Summary().c_str());
  return report.surprises.empty() && report.silent == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "start") return Start(args[1], args[2]);
    if (args.size() == 7 && args[0] == "stress") return Stress(args);
    if (args.size() >= 3 && args[0] == "library") {
      return run_library_action(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: see the comment at the top of library_instance_helper.cpp\n");
  return 2;
}
