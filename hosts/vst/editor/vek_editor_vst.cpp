/*
 * Carries the host's editor requests to one instrument window at a time. Opening closes the window
 * left from before, asks the effect for its application, builds a new window over it and tells the
 * base class last. Keys are translated first, then passed to that window. Since open() calls
 * close() while holding the effect's order lock, that lock has to admit a second entry by the same
 * thread.
 */
#include "hosts/vst/editor/vek_editor_vst.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "hosts/vst/editor/vek_editor_factory.h"
#include "hosts/vst/editor/vek_window_vst.h"
#include "hosts/vst/editor/vst_key_translation.h"
#include "hosts/vst/vek_audio_effect.h"
#include "kiv/core/kiv_diagnostics.h"

namespace {

constexpr char kSource[] = "vek_editor_vst";

// The host's rectangle has 16-bit edges, so a size is clamped before the cast: 40000 becomes 32767
// and -5 becomes 0, where a bare cast would turn 40000 into a negative edge.
int16_t Pixels(int value) {
  return static_cast<int16_t>(std::clamp<int>(value, 0, std::numeric_limits<int16_t>::max()));
}

}  // namespace

void vek_attach_editor(VekAudioEffect* effect) { new VekEditorVst(effect); }

void vek_editor_set_application(AEffEditor* editor, VekVst* application) {
  if (auto* vst_editor = dynamic_cast<VekEditorVst*>(editor)) {
    vst_editor->SetApplication(application);
  }
}

VekEditorVst::VekEditorVst(VekAudioEffect* effect) : AEffEditor(effect), effect_(effect) {
  effect->setEditor(this);
}

// The effect is being destroyed: it closed the window when it closed, and is not called now.
VekEditorVst::~VekEditorVst() {
  if (window_ && owns_window_) {
    window_->Destroy();
    delete window_;
  }
}

void VekEditorVst::SetApplication(VekVst* application) {
  // The window was built over the old application, so it goes before the pointer changes; handing
  // over the same application again leaves the window open.
  if (application != application_) close();
  application_ = application;
}

bool VekEditorVst::getRect(ERect** rect) {
  const KivSize size = effect_->GetEditorSize();
  rect_.top = 0;
  rect_.left = 0;
  rect_.bottom = Pixels(size.height);
  rect_.right = Pixels(size.width);
  *rect = &rect_;
  return true;
}

bool VekEditorVst::open(void* parent_window) {
  // The window is made and its observers attach while no change is made on another thread.
  KivOrderLock::Entry entry(&effect_->GetOrderLock());
  close();
  HWND parent = static_cast<HWND>(parent_window);
  if (!parent || !IsWindow(parent)) return false;
  // A host may open the editor before it opens or resumes the effect.
  VekVst* application = effect_->StartForEditor();
  if (!application) return false;
  application_ = application;
  window_ = effect_->CreateEditorWindow(application);
  if (!window_) {
    kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kMemoryAllocation);
    return false;
  }
  owns_window_ = true;
  if (!window_->Open(parent)) {
    kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kObjectInit);
    close();
    return false;
  }
  window_->Show(true);
  // Only now does isOpen() turn true; the failing paths above leave the base class closed.
  return AEffEditor::open(parent_window);
}

void VekEditorVst::close() {
  KivOrderLock::Entry entry(&effect_->GetOrderLock());
  if (window_ && owns_window_) {
    window_->Destroy();
    delete window_;
  }
  window_ = nullptr;
  last_key_down_ = 0;
  AEffEditor::close();
}

bool VekEditorVst::onKeyDown(const VstKeyCode& key) {
  KivOrderLock::Entry entry(&effect_->GetOrderLock());
  if (!keys_enabled_ || !window_) return false;
  // With character 97 sent three times, the first is passed on, the second dropped and the third
  // passed on, since the drop resets the memory to 0. Keys without a character are not compared,
  // so none of their repeats is dropped.
  if (key.character != 0 && key.character == last_key_down_) {
    last_key_down_ = 0;
    return false;
  }
  last_key_down_ = key.character;
  const VstTranslatedKey translated = vst_translate_key(key);
  if (translated.code == 0) return false;
  return window_->PassKeyDown(translated.code, translated.modifiers);
}

bool VekEditorVst::onKeyUp(const VstKeyCode& key) {
  KivOrderLock::Entry entry(&effect_->GetOrderLock());
  if (!keys_enabled_ || !window_) return false;
  last_key_down_ = 0;
  const VstTranslatedKey translated = vst_translate_key(key);
  if (translated.code == 0) return false;
  return window_->PassKeyUp(translated.code, translated.modifiers);
}

void VekEditorVst::DrainGuiQueue() {
  KivOrderLock::Entry entry(&effect_->GetOrderLock());
  if (window_) window_->DrainGuiQueue();
}
