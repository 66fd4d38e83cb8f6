// Reads arbitrary bytes as a Scala file and as the Scala tuning's state text (plain, and as the
// text that base64 decodes to), and checks that every scale read fills a finite pitch table and
// writes a state text that reads back to itself.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "kiv/services/kiv_text_encoding.h"
#include "modules/analog/keyboard/tuning_scala.h"

namespace {

void Check(const CTuningScala& scale) {
  float pitches[kTuningNoteCount];
  scale.FillPitchTable(pitches);
  for (float pitch : pitches) {
    if (!std::isfinite(pitch)) std::abort();
  }
  if (scale.GetDegreeCount() < 0 || scale.GetDegreeCount() > CTuningScala::kMaxDegrees) {
    std::abort();
  }
  if (scale.GetName().size() > static_cast<size_t>(CTuningScala::kMaxNameBytes)) std::abort();
  // What a scale writes, a scale reads back to the same text.
  const std::string text = scale.GetStateText();
  CTuningScala copy;
  if (!copy.SetStateText(text) || copy.GetStateText() != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  CTuningScala file;
  std::istringstream stream(input);
  if (file.Load(stream, "C:\\Scala\\fuzz.scl")) {
    file.SetReference(size > 0 ? data[0] : 60, 0.25f);
    Check(file);
  } else if (file.GetDegreeCount() != 0 || !file.GetName().empty()) {
    std::abort();
  }

  CTuningScala state;
  state.SetStateText(input);
  Check(state);
  std::string encoded;
  kiv_base64_encode(data, size, encoded);
  if (!state.SetStateText(encoded)) std::abort();
  Check(state);
  return 0;
}
