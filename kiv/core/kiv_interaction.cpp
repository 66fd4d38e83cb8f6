#include "kiv/core/kiv_interaction.h"

#include <atomic>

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
  return kiv_platform_shell_open(file.c_str(), parameters.empty() ? nullptr : parameters.c_str());
}

namespace {
KivInteraction g_platform_interaction;
std::atomic<KivInteraction*> g_interaction{nullptr};
}  // namespace

KivInteraction& kiv_interaction() {
  KivInteraction* installed = g_interaction.load();
  return installed ? *installed : g_platform_interaction;
}

KivInteraction* kiv_set_interaction(KivInteraction* interaction) {
  KivInteraction* previous = g_interaction.exchange(interaction);
  return previous ? previous : &g_platform_interaction;
}
