// The host program (vst_host_command.h says what it does).

#include <cstdio>

#include "tools/render/command_line.h"
#include "tools/vst_host/vst_host_command.h"

int main(int argc, char** argv) {
  return run_vst_host_command(command_line_arguments(argc, argv), stdout, stderr);
}
