/*
 * Holds the five pointers given to Init and deletes just the parameter-set UI, at release or
 * destruction; nulling it on release makes the destructor's later delete harmless.
 */
#include "ui/document/synth_document_ui.h"

#include "vek/vek_parameter_set.h"

SynthDocumentUi::~SynthDocumentUi() { delete parameter_set_ui_; }

bool SynthDocumentUi::Init(Vek* vek, VekDb* database, VekWindow* window, SynthDocument* document,
                           VekParameterSetUI* parameter_set_ui) {
  vek_ = vek;
  database_ = database;
  window_ = window;
  document_ = document;
  parameter_set_ui_ = parameter_set_ui;
  return true;
}

void SynthDocumentUi::ReleaseParameterSetUi() {
  delete parameter_set_ui_;
  parameter_set_ui_ = nullptr;
}
