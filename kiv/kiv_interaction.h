#pragma once
// The one hook through which the toolkit interacts modally with the user. Production uses the
// platform's real calls; tests install their own object and answer from a script.

#include <string>

// A native window handle (HWND in the Windows build), null for none.
using KivWindowHandle = void*;

enum class KivBoxIcon { Error, Warning, Question };
enum class KivBoxButtons { Ok, YesNo, YesNoCancel };
enum class KivAnswer { Ok, Yes, No, Cancel };

class KivInteraction {
 public:
  virtual ~KivInteraction();

  // A modal message box; returns the button the user chose (Cancel for a box closed otherwise).
  virtual KivAnswer ShowMessageBox(KivWindowHandle owner, const std::string& text,
                                   const std::string& caption, KivBoxIcon icon,
                                   KivBoxButtons buttons);
};

// The hook in use (the platform's own until one is installed).
KivInteraction& kiv_interaction();

// Installs a hook (null restores the platform's own) and returns the previous one.
KivInteraction* kiv_set_interaction(KivInteraction* interaction);
