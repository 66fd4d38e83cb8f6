/*
 * Turns warnings, errors and questions into message boxes, and writes warnings and errors to the
 * debugger output as well. The formatted entries build their text in a fixed buffer and then join
 * the path of the text entries, which leads to Report for warnings and errors and to Ask for
 * questions. Both check a per-thread realtime mark before opening a box; on a marked thread they
 * log the text and return a fixed answer. One process-wide flag decides whether an error also ends
 * the message loop.
 */
#include "kiv/core/kiv_diagnostics.h"

#include <atomic>
#include <cstdio>

#include "kiv/platform/kiv_platform.h"

namespace kiv_text {
// The extern declarations in the header give these constants external linkage; without them a
// const at namespace scope would be visible in this file only.
const char* const kDirectDrawInit = "DirectDraw initialization error.\n";
const char* const kMemoryAllocation = "Memory allocation error.\n";
const char* const kObjectInit = "Object initialization error.\n";
const char* const kBlitOperation = "Blit operation error.\n";
const char* const kMenuInsertion = "Menu insertion error.\n";
const char* const kSurfaceCreation = "Surface creation error.\n";
const char* const kClipperInit = "Clipper initialization error.\n";
const char* const kDeviceContext = "Device context error.\n";
const char* const kFileOpening = "File opening error.\n";
const char* const kInvalidPointer = "Invalid pointer eror.\n";
const char* const kMissingObject = "Missing object error.\n";
const char* const kObjectCreation = "Object creation error.\n";
const char* const kBitmapsNotFound = "Bitmaps not found.\n";
const char* const kRegistry = "Registry error.\n";
const char* const kAudioPortOpening = "Audio port opening error.\n";
const char* const kNoAudioPort = "No audio port found.\n";
const char* const kLoad = "Load error.\n";
const char* const kSave = "Save error.\n";
const char* const kProgramExecution = "Program execution error.\n";
const char* const kNoInstrument = "No instrument found.\n";
const char* const kModuleNestedTooDeep = "Module nested too deep.\n";
const char* const kAnormalRectangle = "Anormal rectangle.\n";
const char* const kOperationTimedOut = "Operation timed out.\n";
}  // namespace kiv_text

namespace {

std::atomic<bool> g_error_ends_message_loop{false};
// Each thread has its own mark, so marking the audio thread leaves the boxes of the other threads
// working.
thread_local bool t_realtime_thread = false;

// A report's text, formatted into a fixed buffer so that a report from the audio thread does
// not allocate. Longer texts are cut.
struct ReportText {
  char text[kKivMaxReportLength + 1];

  // The format counts as argument 2 because the implicit this is argument 1; the 0 stands for a
  // va_list, whose values the compiler cannot check.
  void Format(const char* format, va_list args) KIV_PRINTF(2, 0) {
    int written = std::vsnprintf(text, sizeof text, format, args);
    // vsnprintf terminates a cut text itself, but after a negative result the buffer's content
    // cannot be relied on, so the report becomes empty.
    if (written < 0) text[0] = '\0';
  }
  // Copying through "%s" keeps percent signs in the text as they are; null becomes an empty text.
  void Copy(const char* literal) { std::snprintf(text, sizeof text, "%s", literal ? literal : ""); }
};

void WriteDebugLine(const char* source_file, int line, const char* tag, const char* message) {
  // The file, line and tag share the limit with the message, so a message near 2047 characters is
  // cut earlier here than in the box.
  char debug_line[kKivMaxReportLength + 1];
  std::snprintf(debug_line, sizeof debug_line, "%s(%d) : <%s> %s", source_file ? source_file : "",
                line, tag, message);
  kiv_platform_debug_output(debug_line);
}

KivAnswer Report(KivWindowHandle owner, const char* source_file, int line, const char* tag,
                 const char* caption, KivBoxIcon icon, const char* message) {
  WriteDebugLine(source_file, line, tag, message);
  // Returning before ShowMessageBox also avoids building its std::string arguments, which could
  // allocate on the audio thread.
  if (t_realtime_thread) return KivAnswer::Ok;
  return kiv_interaction().ShowMessageBox(owner, message, caption, icon, KivBoxButtons::Ok);
}

KivAnswer ReportWarning(KivWindowHandle owner, const char* file, int line, const char* message) {
  return Report(owner, file, line, "warning", "Warning", KivBoxIcon::Warning, message);
}

KivAnswer ReportError(KivWindowHandle owner, const char* file, int line, const char* message) {
  KivAnswer answer = Report(owner, file, line, "error", "Error", KivBoxIcon::Error, message);
  // The quit is posted after the box has returned, so the user has answered before the loop is
  // told to end. A realtime thread posts none.
  if (g_error_ends_message_loop.load() && !t_realtime_thread) kiv_post_quit(1);
  return answer;
}

KivAnswer Ask(KivWindowHandle owner, const char* text, KivBoxButtons buttons) {
  if (t_realtime_thread) {
    WriteDebugLine("", 0, "question", text);
    // Nobody can be asked on this thread, so the answer declines: the yes/no question yields false
    // and the one with Cancel yields 2.
    return buttons == KivBoxButtons::YesNo ? KivAnswer::No : KivAnswer::Cancel;
  }
  return kiv_interaction().ShowMessageBox(owner, text, "Question", KivBoxIcon::Question, buttons);
}

int CancelAnswerCode(KivAnswer answer) {
  switch (answer) {
    case KivAnswer::No: return 0;
    case KivAnswer::Yes: return 1;
    default: return 2;
  }
}

}  // namespace

// The body is empty, yet callers still evaluate the arguments they pass.
void kiv_trace(const char*, int, const char*, ...) {}

KivAnswer kiv_warning(KivWindowHandle owner, const char* source_file, int line,
                      const char* format, ...) {
  ReportText message;
  va_list args;
  va_start(args, format);
  message.Format(format, args);
  va_end(args);
  return ReportWarning(owner, source_file, line, message.text);
}

KivAnswer kiv_warning_text(KivWindowHandle owner, const char* source_file, int line,
                           const char* text) {
  ReportText message;
  message.Copy(text);
  return ReportWarning(owner, source_file, line, message.text);
}

KivAnswer kiv_error(KivWindowHandle owner, const char* source_file, int line, const char* format,
                    ...) {
  ReportText message;
  va_list args;
  va_start(args, format);
  message.Format(format, args);
  va_end(args);
  return ReportError(owner, source_file, line, message.text);
}

KivAnswer kiv_error_text(KivWindowHandle owner, const char* source_file, int line,
                         const char* text) {
  ReportText message;
  message.Copy(text);
  return ReportError(owner, source_file, line, message.text);
}

void kiv_set_error_ends_message_loop(bool ends) { g_error_ends_message_loop.store(ends); }
bool kiv_error_ends_message_loop() { return g_error_ends_message_loop.load(); }

bool kiv_question(KivWindowHandle owner, const char*, const char* format, ...) {
  ReportText message;
  va_list args;
  va_start(args, format);
  message.Format(format, args);
  va_end(args);
  // The text is already formatted, so it goes to the entry that does not format; a percent sign
  // that came in with a value is not read again.
  return kiv_question_text(owner, message.text);
}

bool kiv_question_text(KivWindowHandle owner, const char* text) {
  return Ask(owner, text ? text : "", KivBoxButtons::YesNo) != KivAnswer::No;
}

int kiv_question_cancel(KivWindowHandle owner, const char*, const char* format, ...) {
  ReportText message;
  va_list args;
  va_start(args, format);
  message.Format(format, args);
  va_end(args);
  return kiv_question_cancel_text(owner, message.text);
}

int kiv_question_cancel_text(KivWindowHandle owner, const char* text) {
  return CancelAnswerCode(Ask(owner, text ? text : "", KivBoxButtons::YesNoCancel));
}

// The former mark is kept so that scopes can nest: when an inner scope ends, the thread stays
// realtime until the outer one ends too.
KivRealtimeThreadScope::KivRealtimeThreadScope() : was_realtime_(t_realtime_thread) {
  t_realtime_thread = true;
}

KivRealtimeThreadScope::~KivRealtimeThreadScope() { t_realtime_thread = was_realtime_; }

bool kiv_on_realtime_thread() { return t_realtime_thread; }
