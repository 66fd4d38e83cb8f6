// The render tool behind "./lyrant run" (render_command.h says what it does).

#include <cstdio>

#include "tools/render/command_line.h"
#include "tools/render/render_command.h"

int main(int argc, char** argv) {
  return run_render_command(command_line_arguments(argc, argv), LYRANT_FACTORY_LIBRARY_FILE, stdout,
                            stderr, LYRANT_FACTORY_MANIFEST);
}
