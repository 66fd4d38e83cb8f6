#include "ui/browser/vek_library_identity.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "library/vek_db.h"
#include "library/vek_db_user_config.h"

namespace {

// The configuration row that holds the identity.
constexpr int kIdentityType = 5;
constexpr int kIdentitySubtype = 1;

std::string NewToken() {
  std::random_device device;
  // The clock too: some platforms' random devices repeat from one run to the next.
  std::seed_seq seed{device(), device(),
                     static_cast<unsigned>(
                         std::chrono::high_resolution_clock::now().time_since_epoch().count())};
  std::mt19937_64 generator(seed);
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx",
                static_cast<unsigned long long>(generator()),
                static_cast<unsigned long long>(generator()));
  return text;
}

}  // namespace

std::string vek_library_identity(VekDb& db) {
  try {
    KivDbRowPtr row = db.UserConfigs().GetByKey(kIdentityType, kIdentitySubtype);
    if (!row) row = db.UserConfigs().Create(kIdentityType, kIdentitySubtype, NewToken());
    if (row) {
      std::string token;
      row.As<VekDbUserConfig>()->GetData(token);
      if (!token.empty()) return token;
    }
  } catch (const std::exception&) {
    // Falls through to the connection's own identity.
  }
  static const std::string own = "session-" + NewToken();
  return own + "-" + std::to_string(reinterpret_cast<uintptr_t>(&db));
}
