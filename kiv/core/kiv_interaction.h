#pragma once
// The one hook through which the toolkit interacts modally with the user. Production uses the
// platform's real calls; tests install their own object and answer from a script. Whichever
// answers, the thread gives up its order locks while the user is asked (kiv_order_lock.h): the
// user may take all the time in the world, and other threads must not wait for that.

#include <cstdint>
#include <string>

// A native window handle (HWND in the Windows build), null for none.
using KivWindowHandle = void*;

enum class KivBoxIcon { Error, Warning, Question, Information };
enum class KivBoxButtons { Ok, YesNo, YesNoCancel };
enum class KivAnswer { Ok, Yes, No, Cancel };
// How a drag loop ended.
enum class KivDragLoopResult { Dropped, Cancelled, Failed };

// The open-file dialog's question and answer.
struct KivOpenFileRequest {
  KivWindowHandle owner = nullptr;
  std::string title;
  std::string filter;          // label and pattern pairs, each zero-terminated, then a zero
  std::string initial_folder;  // in the ANSI code page
  bool multiple = false;
  // The answer: one full path, or with several files chosen the folder followed by the names,
  // each zero-terminated; and the chosen filter, from 1.
  std::string files;
  int filter_index = 1;
};

// The save-file dialog's question and answer. The dialog asks before replacing a file.
struct KivSaveFileRequest {
  KivWindowHandle owner = nullptr;
  std::string title;
  std::string filter;             // as for the open-file dialog
  std::string initial_folder;     // in the ANSI code page
  std::string initial_name;       // in the ANSI code page
  std::string default_extension;  // added to a name typed without one ("wav", no dot)
  // The answer: one full path in the ANSI code page.
  std::string file;
};

// A modal dialog built from a template of the toolkit's module: its procedure (a DLGPROC) and
// the model record handed to it as the creation parameter. Tests fill the model themselves.
struct KivModalDialogRequest {
  KivWindowHandle owner = nullptr;
  void* module = nullptr;               // the module holding the template (an HINSTANCE)
  const char* template_name = nullptr;  // a name, or a number made with MAKEINTRESOURCE
  void* procedure = nullptr;
  void* model = nullptr;
};

class KivInteraction {
 public:
  virtual ~KivInteraction();

  // A modal message box; returns the button the user chose (Cancel for a box closed otherwise).
  virtual KivAnswer ShowMessageBox(KivWindowHandle owner, const std::string& text,
                                   const std::string& caption, KivBoxIcon icon,
                                   KivBoxButtons buttons);

  // A modal open-file dialog; false when cancelled or failed.
  virtual bool ShowOpenFileDialog(KivOpenFileRequest& request);

  // A modal popup menu (an HMENU) at a screen point, owned by the window; returns the command
  // id the user chose, 0 for none.
  virtual int ShowPopupMenu(KivWindowHandle owner, void* menu, int screen_x, int screen_y);

  // The modal drag loop of OLE for a data object and its drop source (an IDataObject and an
  // IDropSource); the effect the drop target chose goes to `effect`.
  virtual KivDragLoopResult RunDragLoop(void* data_object, void* drop_source,
                                        unsigned long allowed_effects, unsigned long* effect);

  // A modal save-file dialog; false when cancelled or failed.
  virtual bool ShowSaveFileDialog(KivSaveFileRequest& request);

  // Runs a modal dialog; the value its procedure ended it with (IDOK, IDCANCEL), -1 when it
  // could not be made.
  virtual intptr_t RunModalDialog(const KivModalDialogRequest& request);

  // Opens a file or a web address with the program the shell has for it (parameters may be
  // empty); false when the shell could not.
  virtual bool OpenWithShell(const std::string& file, const std::string& parameters);
};

// The hook in use (the platform's own until one is installed), called without the order locks.
KivInteraction& kiv_interaction();

// Installs a hook (null restores the platform's own) and returns the previous one.
KivInteraction* kiv_set_interaction(KivInteraction* interaction);
