/*
 * A function-local static makes concurrent first calls wait for one construction.
 */
#include "hosts/vst/prepatched_vst_registry.h"

PrepatchedVstRegistry& prepatched_vst_registry() {
  static PrepatchedVstRegistry registry;
  return registry;
}
