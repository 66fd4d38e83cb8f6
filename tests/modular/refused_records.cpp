// Record types that module_new_record refuses at compile time. The test of each case compiles
// this file with one REFUSE_ definition and expects the refusal's message.

#include "modular/modular.h"

#if defined(REFUSE_POLYMORPHIC)
// A virtual function puts a table pointer before the header that the engine reads.
struct t_refused : t_module {
  virtual void Process() {}
};
#elif defined(REFUSE_NOT_A_MODULE)
struct t_refused {
  int own_field;
};
#elif defined(REFUSE_OVER_ALIGNED)
// Records come from the C allocator, which aligns for the standard types only.
struct t_refused : t_module {
  alignas(64) float lanes[16];
};
#endif

void* make_refused_record() { return module_new_record<t_refused>("refused"); }
