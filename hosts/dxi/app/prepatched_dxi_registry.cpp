/*
 * Defines the accessor over a function-local static, so callers borrow the object and must not
 * delete it.
 */
#include "hosts/dxi/app/prepatched_dxi_registry.h"

PrepatchedDXiRegistry& prepatched_dxi_registry() {
  static PrepatchedDXiRegistry registry;
  return registry;
}
