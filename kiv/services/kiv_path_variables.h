#pragma once
// Named string values held by reference-counted proxies, and the process-wide table of path
// variables (common_library, user_library, user_home, user_documents, user_desktop,
// common_application), filled with the standard folders in UTF-8 on first use.

#include <string>
#include <vector>

// A named string value with a reference count (0 when made).
class KivStringDataProxy {
 public:
  virtual ~KivStringDataProxy() = default;
  std::string GetString();
  virtual bool Read(std::string& value) = 0;
  virtual bool Write(const std::string& value) = 0;

  int references = 0;
};

class KivStdStringDataProxy : public KivStringDataProxy {
 public:
  explicit KivStdStringDataProxy(std::string value) : value_(std::move(value)) {}
  bool Read(std::string& value) override;
  bool Write(const std::string& value) override;

 private:
  std::string value_;
};

// A counted reference to a proxy; the proxy is deleted when its last reference goes.
class KivDataProxyRef {
 public:
  KivDataProxyRef() = default;
  explicit KivDataProxyRef(KivStringDataProxy* proxy) { Assign(proxy); }
  KivDataProxyRef(const KivDataProxyRef& other) { Assign(other.proxy_); }
  KivDataProxyRef& operator=(const KivDataProxyRef& other);
  ~KivDataProxyRef() { Reset(); }

  // Releases the held proxy (deleting it when this was its last reference, or when its count
  // was already 0), then holds `proxy` and counts the new reference.
  void Assign(KivStringDataProxy* proxy);
  void Reset() { Assign(nullptr); }
  KivStringDataProxy* Get() const { return proxy_; }

 private:
  KivStringDataProxy* proxy_ = nullptr;
};

// Letters (lower-cased), digits and '_' of a name; everything else is dropped.
std::string kiv_normalize_variable_name(const std::string& name);

// Adds a variable unless its key is present (the first registration stays); releases the
// caller's reference either way.
void kiv_register_path_variable(const std::string& name, KivDataProxyRef& proxy);

// The variable's value without one trailing '\'; empty for a name that is no variable.
std::string kiv_get_path_variable(const std::string& name);

// The keys of the table in registration order.
std::vector<std::string> kiv_path_variable_keys();
