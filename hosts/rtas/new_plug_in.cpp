// The plug-in file's factory: the one entry point of the RTAS side.

#include <new>

#include "hosts/rtas/c_template_no_ui_group.h"

extern "C" CEffectGroup* NewPlugIn() {
  try {
    return new (std::nothrow) CTemplateNoUIGroup();
  } catch (...) {
    return nullptr;  // out of memory: no group, and nothing escapes into the host
  }
}
