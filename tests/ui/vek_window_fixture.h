#pragma once
// The instrument window of the tests: a top-level window over a headless application with the
// instrument, opened in the plug-in form (no splitter) or the standalone form (splitter), with or
// without its toolbar, its boxes and dialogs answered by a script.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/desktop.h"
#include "tests/support/scripted_interaction.h"
#include "tests/ui/queue_parameter_set_ui.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "ui/document/lyrant_document_ui.h"
#include "ui/sprites/lyrant_sprites.h"
#include "ui/toolbar/prepatched_toolbar.h"
#include "ui/window/vek_window.h"
#include "vek/vek_messages.h"
#include "vek/vek_parameter_set.h"


// A document UI whose initialisation fails half-way (after its player was made).
class FailingDocumentUi : public LyrantDocumentUi {
 public:
  bool Init(Vek* vek, VekDb* database, VekWindow* window, SynthDocument* document,
            VekParameterSetUI* parameter_set_ui) override {
    LyrantDocumentUi::Init(vek, database, window, document, parameter_set_ui);
    return false;
  }
};

class TestWindow : public VekWindow {
 public:
  TestWindow(Vek* vek, bool standalone) : VekWindow(vek), standalone_(standalone) {}
  bool fail_document_ui = false;
  bool with_toolbar = false;
  KivDbRowPtr instrument_row;  // the browser's root (none: an empty browser)

 protected:
  KivDbRowPtr GetInstrumentRow() override { return instrument_row; }
  SynthDocumentUi* CreateDocumentUi() override {
    if (fail_document_ui) return new FailingDocumentUi();
    return new LyrantDocumentUi();
  }
  KivToolbar* CreateToolbar() override {
    if (!with_toolbar) return nullptr;
    if (standalone_) return new PrepatchedToolbar(LyrantSprites::Instance());
    return new PrepatchedPluginToolbar(LyrantSprites::Instance());
  }
  VekParameterSetUI* CreateParameterSetUi(SynthDocument* document) override {
    auto* set = static_cast<HeadlessParameterSet*>(document->GetParameterSet());
    return new QueueParameterSetUi(set, &set->writer, GetVek());
  }
  // As the hosts' windows do: the synth's reports reach the panel first on every tick.
  void OnTimer() override {
    if (SynthDocumentUi* ui = GetCurrentDocumentUi()) {
      if (ui->GetParameterSetUi()) ui->GetParameterSetUi()->DrainQueue();
    }
    VekWindow::OnTimer();
  }
  bool IsStandalone() const override { return standalone_; }

 private:
  bool standalone_;
};

// Counts the CPU readout's changes the window sends its observers.
class CpuObserver : public KivObserver {
 public:
  void OnMessage(const KivMsg& message) override {
    if (dynamic_cast<const VekCpuUsageChangedMsg*>(&message)) ++changes;
  }
  int changes = 0;
};

class VekWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vek_.StartInstrument()); }
  void TearDown() override {
    CloseWindow();
    vek_.Shutdown();
    LyrantSprites::ReleaseInstance();
  }

  TestWindow* OpenWindow(bool standalone, bool fail_document_ui = false,
                         bool with_toolbar = false, KivDbRowPtr instrument_row = KivDbRowPtr()) {
    window_ = std::make_unique<TestWindow>(&vek_, standalone);
    window_->fail_document_ui = fail_document_ui;
    window_->with_toolbar = with_toolbar;
    window_->instrument_row = std::move(instrument_row);
    const KivSize size = VekWindow::DefaultEditorSize();
    if (!window_->Create(nullptr, "Lyrant", size, nullptr, nullptr,
                         KivBackground(KivBackground::kFace))) {
      return nullptr;
    }
    window_->Show(true);
    window_->Resize(size, false);
    if (!window_->Initialize(vek_.GetDatabase(), standalone)) return nullptr;
    desktop::Activate(window_->GetHandle());
    desktop::Pump();
    return window_.get();
  }
  void CloseWindow() {
    if (!window_) return;
    window_->Destroy();
    window_.reset();
    desktop::Pump();
  }
  // "x,y wxh" of a rect in its parent.
  static std::string Place(const KivActiveRect* rect) {
    return std::to_string(rect->GetPosition().x) + "," + std::to_string(rect->GetPosition().y) +
           " " + std::to_string(rect->GetSize().width) + "x" +
           std::to_string(rect->GetSize().height);
  }

  TestRegistry registry_;
  LyrantHeadlessVek vek_;
  ScriptedInteraction interaction_;
  std::unique_ptr<TestWindow> window_;
};

