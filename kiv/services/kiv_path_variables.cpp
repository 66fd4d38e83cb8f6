/*
 * Keeps a process-wide table of named strings, each held through a counted proxy. Names are
 * reduced to a key on registration and on lookup alike, so spellings that differ in case or
 * punctuation meet in one entry. The first use of the table, by whichever function, fills it with
 * the standard folders, so these are in place before a caller's own variable can be added.
 */
#include "kiv/services/kiv_path_variables.h"

#include <map>

#include "kiv/services/kiv_path.h"

std::string KivStringDataProxy::GetString() {
  std::string value;
  Read(value);
  return value;
}

bool KivStdStringDataProxy::Read(std::string& value) {
  value = value_;
  return true;
}

bool KivStdStringDataProxy::Write(const std::string& value) {
  value_ = value;
  return true;
}

KivDataProxyRef& KivDataProxyRef::operator=(const KivDataProxyRef& other) {
  if (this != &other) Assign(other.proxy_);
  return *this;
}

void KivDataProxyRef::Assign(KivStringDataProxy* proxy) {
  // If this is the sole reference and gets its own proxy again, the count goes 1, 2, 1 and the
  // proxy lives; releasing first would delete it.
  if (proxy) ++proxy->references;  // first, so that assigning the held proxy keeps it alive
  if (proxy_) {
    if (proxy_->references <= 1) {
      delete proxy_;
    } else {
      --proxy_->references;
    }
  }
  proxy_ = proxy;
}

// "User_Home" gives "user_home", but "User Home" gives "userhome", a different key, because the
// blank is dropped.
std::string kiv_normalize_variable_name(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      key += c;
    }
  }
  return key;
}

namespace {
struct PathVariableTable {
  std::map<std::string, KivDataProxyRef> proxies;
  std::vector<std::string> keys;
};

void Register(PathVariableTable& table, const std::string& name, KivDataProxyRef& proxy) {
  const std::string key = kiv_normalize_variable_name(name);
  if (!table.proxies.count(key)) {
    table.proxies[key] = proxy;
    // The map sorts its keys, so this list is what preserves the registration order.
    table.keys.push_back(key);
  }
  proxy.Reset();
}

// The table, with the standard folders registered when it is first used.
PathVariableTable& Table() {
  // The static is built once, on first use. Register takes the table as a parameter because
  // calling Table() from inside this initialiser would re-enter it. Folder values are taken at
  // that moment; a folder that cannot be found is registered with an empty value.
  static PathVariableTable table = [] {
    PathVariableTable made;
    const struct {
      const char* name;
      int folder_kind;
    } kStandardVariables[] = {{"common_library", 4},  {"user_library", 3},
                              {"user_home", 0},       {"user_documents", 1},
                              {"user_desktop", 2},    {"common_application", 8}};
    for (const auto& variable : kStandardVariables) {
      KivWString folder = kiv_standard_folder(variable.folder_kind);
      KivDataProxyRef proxy(new KivStdStringDataProxy(folder.ToUtf8()));
      Register(made, variable.name, proxy);
    }
    return made;
  }();
  return table;
}
}  // namespace

void kiv_register_path_variable(const std::string& name, KivDataProxyRef& proxy) {
  Register(Table(), name, proxy);
}

std::string kiv_get_path_variable(const std::string& name) {
  PathVariableTable& table = Table();
  auto found = table.proxies.find(kiv_normalize_variable_name(name));
  if (found == table.proxies.end() || !found->second.Get()) return std::string();
  std::string value;
  found->second.Get()->Read(value);
  // Callers can then append '\' and a name without doubling the separator: "D:\Lib\" is returned
  // as "D:\Lib".
  if (!value.empty() && value.back() == '\\') value.pop_back();
  return value;
}

std::vector<std::string> kiv_path_variable_keys() { return Table().keys; }
