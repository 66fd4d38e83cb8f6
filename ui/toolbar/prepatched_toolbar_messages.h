#pragma once
// What the panel tells the toolbar about the control being moved: its value as a number or as
// the parameter's display text. The toolbar's CPU readout text is here too.

#include <string>
#include <utility>

#include "kiv/core/kiv_msg.h"

class PrepatchedControlValueMsg : public KivMsgOf<PrepatchedControlValueMsg> {
 public:
  explicit PrepatchedControlValueMsg(int value) : value_(value) {}
  int GetValue() const { return value_; }

 private:
  int value_;
};

class PrepatchedControlStringValueMsg : public KivMsgOf<PrepatchedControlStringValueMsg> {
 public:
  explicit PrepatchedControlStringValueMsg(std::string text) : text_(std::move(text)) {}
  const std::string& GetText() const { return text_; }

 private:
  std::string text_;
};

// "Over" at 100 % or more, else the load with one decimal ("%1.1f").
std::string toolbar_cpu_text(float percent);
