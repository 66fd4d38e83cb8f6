/*
 * Copies an element's attribute pairs into a map that no longer depends on the parser's array.
 * Values are converted once, on the way in, while names are stored as they come. The getters only
 * look up and parse the stored text.
 */
#include "kiv/services/kiv_attribute_map.h"

#include "kiv/services/kiv_text_encoding.h"
#include "kiv/services/kiv_utf8_converter.h"

// Only the address is kept, so the converter must outlive the map and its copies.
KivAttributeMap::KivAttributeMap(const KivUTF8Converter& converter) : converter_(&converter) {}

KivAttributeMap::KivAttributeMap() : KivAttributeMap(KivUTF8Converter::Instance()) {}

KivAttributeMap KivAttributeMap::KeepingUtf8() {
  KivAttributeMap map;
  map.converter_ = nullptr;
  return map;
}

void KivAttributeMap::Assign(const char** attributes) {
  values_.clear();
  if (!attributes) return;
  for (const char** pair = attributes; pair[0] && pair[1]; pair += 2) {
    if (values_.count(pair[0])) continue;
    std::string value = pair[1];
    if (converter_) converter_->Utf8ToAnsi(pair[1], value);
    values_.emplace(pair[0], std::move(value));
  }
}

std::string KivAttributeMap::GetString(const std::string& name,
                                       const std::string& default_value) const {
  auto found = values_.find(name);
  return found == values_.end() ? default_value : found->second;
}

bool KivAttributeMap::GetBool(const std::string& name, bool default_value) const {
  auto found = values_.find(name);
  if (found == values_.end()) return default_value;
  if (found->second == "true") return true;
  if (found->second == "false") return false;
  // Other spellings land here: with a default of true, even "0" or "False" reads as true.
  return default_value;
}

int KivAttributeMap::GetInt(const std::string& name, int default_value) const {
  auto found = values_.find(name);
  // The default covers absence only; text that is present but not a number still goes through
  // kiv_atoi.
  return found == values_.end() ? default_value : kiv_atoi(found->second.c_str());
}
