#pragma once
// The attributes of one XML element, by name, with typed getters; filled from the attribute
// list that the XML parser hands to its element handlers.

#include <map>
#include <string>

class KivUTF8Converter;

class KivAttributeMap {
 public:
  // Values are converted from UTF-8 to the ANSI code page with this converter.
  explicit KivAttributeMap(const KivUTF8Converter& converter);
  KivAttributeMap();
  // A map whose values stay in UTF-8, as the parser hands them over.
  static KivAttributeMap KeepingUtf8();

  // Empties the map, then takes the alternating name and value pointers of `attributes` up to
  // a null name or a null value. A name given twice keeps its first value.
  void Assign(const char** attributes);

  std::string GetString(const std::string& name, const std::string& default_value) const;

  // True for exactly "true", false for exactly "false", else the default.
  bool GetBool(const std::string& name, bool default_value) const;

  // The value read as a decimal integer from its start (atoi), or the default when absent.
  int GetInt(const std::string& name, int default_value) const;

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  size_t Size() const { return values_.size(); }

 private:
  std::map<std::string, std::string> values_;
  const KivUTF8Converter* converter_;  // null: values are kept in UTF-8
};
