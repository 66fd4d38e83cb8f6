// Scans arbitrary text as a module type description, directly and through a module type, and
// checks the scan's promises about its result.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modular/type_description.h"
#include "modular/type_repository.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // ends at the first NUL
  t_type_description_parse parse;
  const int result = type_description_scan(&parse, text.c_str());
  if (result < type_description_ok || result > type_description_out_of_memory) std::abort();
  if (result == type_description_ok && (parse.width <= 0 || parse.entries.empty())) std::abort();
  for (const t_type_description_entry& entry : parse.entries) {
    if (entry.widget_code < 1 || entry.widget_code > 126) std::abort();
  }
  if (parse.sequencer_kind < 0 || parse.sequencer_kind > 4) std::abort();

  CTypeRepository repository;
  CModuleType* type = repository.AddCategory("Fuzz")->AddModuleType("fuzz");
  type->SetDescription(text.c_str());
  if ((type->GetParsedDescription() != nullptr) != (result == type_description_ok)) std::abort();
  return 0;
}
