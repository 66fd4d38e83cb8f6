/*
 * Routes every modal interaction through one replaceable hook. Callers get a wrapper from
 * kiv_interaction; it gives up the thread's order locks and then passes the call to the installed
 * object, or to the platform object when none is installed. The base class methods forward to the
 * platform layer, so a derived hook needs to override only the calls it wants to answer itself.
 */
#include "kiv/core/kiv_interaction.h"

#include <atomic>

#include "kiv/core/kiv_order_lock.h"
#include "kiv/platform/kiv_platform.h"
#include "kiv/platform/kiv_platform_services.h"

KivInteraction::~KivInteraction() = default;

KivAnswer KivInteraction::ShowMessageBox(KivWindowHandle owner, const std::string& text,
                                         const std::string& caption, KivBoxIcon icon,
                                         KivBoxButtons buttons) {
  return kiv_platform_message_box(owner, text.c_str(), caption.c_str(), icon, buttons);
}

bool KivInteraction::ShowOpenFileDialog(KivOpenFileRequest& request) {
  return kiv_platform_open_file_dialog(request);
}

int KivInteraction::ShowPopupMenu(KivWindowHandle owner, void* menu, int screen_x,
                                  int screen_y) {
  return kiv_platform_popup_menu(owner, menu, screen_x, screen_y);
}

KivDragLoopResult KivInteraction::RunDragLoop(void* data_object, void* drop_source,
                                              unsigned long allowed_effects,
                                              unsigned long* effect) {
  return kiv_platform_drag_loop(data_object, drop_source, allowed_effects, effect);
}

bool KivInteraction::ShowSaveFileDialog(KivSaveFileRequest& request) {
  return kiv_platform_save_file_dialog(request);
}

intptr_t KivInteraction::RunModalDialog(const KivModalDialogRequest& request) {
  return kiv_platform_modal_dialog(request);
}

bool KivInteraction::OpenWithShell(const std::string& file, const std::string& parameters) {
  // Empty parameters are passed as a null pointer, not as an empty string.
  return kiv_platform_shell_open(file.c_str(), parameters.empty() ? nullptr : parameters.c_str());
}

namespace {
KivInteraction g_platform_interaction;
std::atomic<KivInteraction*> g_interaction{nullptr};

// The hook is looked up anew on each call, so a reference kept from kiv_interaction follows later
// installations.
KivInteraction& Installed() {
  KivInteraction* installed = g_interaction.load();
  return installed ? *installed : g_platform_interaction;
}

// What callers get: the installed hook, each call made without the order locks.
class WithoutOrderLocks : public KivInteraction {
 public:
  KivAnswer ShowMessageBox(KivWindowHandle owner, const std::string& text,
                           const std::string& caption, KivBoxIcon icon,
                           KivBoxButtons buttons) override {
    // Lives until the call has returned, so the locks are given up for as long as the user is
    // asked, also when the hook throws. Other threads may change what the locks protect in the
    // meantime, so a caller must not rely on state it read before the call. The other overrides
    // work the same way.
    KivOrderLock::ModalRelease released;
    return Installed().ShowMessageBox(owner, text, caption, icon, buttons);
  }
  bool ShowOpenFileDialog(KivOpenFileRequest& request) override {
    KivOrderLock::ModalRelease released;
    return Installed().ShowOpenFileDialog(request);
  }
  int ShowPopupMenu(KivWindowHandle owner, void* menu, int screen_x, int screen_y) override {
    KivOrderLock::ModalRelease released;
    return Installed().ShowPopupMenu(owner, menu, screen_x, screen_y);
  }
  KivDragLoopResult RunDragLoop(void* data_object, void* drop_source,
                                unsigned long allowed_effects, unsigned long* effect) override {
    KivOrderLock::ModalRelease released;
    return Installed().RunDragLoop(data_object, drop_source, allowed_effects, effect);
  }
  bool ShowSaveFileDialog(KivSaveFileRequest& request) override {
    KivOrderLock::ModalRelease released;
    return Installed().ShowSaveFileDialog(request);
  }
  intptr_t RunModalDialog(const KivModalDialogRequest& request) override {
    KivOrderLock::ModalRelease released;
    return Installed().RunModalDialog(request);
  }
  bool OpenWithShell(const std::string& file, const std::string& parameters) override {
    KivOrderLock::ModalRelease released;
    return Installed().OpenWithShell(file, parameters);
  }
};

WithoutOrderLocks g_without_order_locks;
}  // namespace

KivInteraction& kiv_interaction() { return g_without_order_locks; }

// The hook is not owned and must outlive its installation and any call running in it. The result
// is never null: with nothing installed it is the platform object, so passing the result back
// later restores the earlier behaviour. Do not install the object kiv_interaction returns, since
// the wrapper would then call itself without end.
KivInteraction* kiv_set_interaction(KivInteraction* interaction) {
  KivInteraction* previous = g_interaction.exchange(interaction);
  return previous ? previous : &g_platform_interaction;
}
