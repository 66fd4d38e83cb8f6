// Every test program writes its standard output unbuffered, from before main: a program that ends
// abnormally still shows how far it got, and one that shows nothing never reached main.
#include <cstdio>

namespace {

struct UnbufferedOutput {
  UnbufferedOutput() { std::setvbuf(stdout, nullptr, _IONBF, 0); }
};

const UnbufferedOutput unbuffered_output;

}  // namespace
