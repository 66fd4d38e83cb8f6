#pragma once
// The About box: the product, its build, version and date, and a credit line chosen by the host
// form that opens it.

#include <string>

#include "kiv/core/kiv_interaction.h"

// The maker's web site, opened by the About box's link button.
extern const char* const kVekWebSiteAddress;

class VekAboutDialog {
 public:
  static constexpr int kCreditStandalone = 0;
  static constexpr int kCreditVstPlugIn = 1;

  VekAboutDialog(KivWindowHandle owner, int credit_kind, int show_vst_logo)
      : owner_(owner), credit_kind_(credit_kind), show_vst_logo_(show_vst_logo) {}

  // Runs the box; true.
  bool DoModal();

  // The texts the box shows.
  static std::string Caption();
  static std::string BuildTypeText();
  static std::string VersionText();
  // "Date " and the build's date as "Mmm d yyyy".
  static std::string DateText();
  std::string CreditText() const;
  bool ShowsVstLogo() const { return show_vst_logo_ == 1; }

 private:
  KivWindowHandle owner_;
  int credit_kind_;
  int show_vst_logo_;
};
