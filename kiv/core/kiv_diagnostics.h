#pragma once
// Diagnostics of the toolkit: the trace hook, warnings and errors for the developer and the user,
// and yes/no questions. Message boxes go through the interaction hook (kiv_interaction.h).
//
// Formats are checked by the compiler: pass a literal format and the values as arguments. A text
// that comes from the user or a file goes through the *_text entries, which never format it.

#include <cstdarg>

#include "kiv/core/kiv_interaction.h"

#define KIV_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

// The toolkit's standard failure texts; each ends with a line feed.
namespace kiv_text {
extern const char* const kDirectDrawInit;     // "DirectDraw initialization error.\n"
extern const char* const kMemoryAllocation;   // "Memory allocation error.\n"
extern const char* const kObjectInit;         // "Object initialization error.\n"
extern const char* const kBlitOperation;      // "Blit operation error.\n"
extern const char* const kMenuInsertion;      // "Menu insertion error.\n"
extern const char* const kSurfaceCreation;    // "Surface creation error.\n"
extern const char* const kClipperInit;        // "Clipper initialization error.\n"
extern const char* const kDeviceContext;      // "Device context error.\n"
extern const char* const kFileOpening;        // "File opening error.\n"
extern const char* const kInvalidPointer;     // "Invalid pointer eror.\n"
extern const char* const kMissingObject;      // "Missing object error.\n"
extern const char* const kObjectCreation;     // "Object creation error.\n"
extern const char* const kBitmapsNotFound;    // "Bitmaps not found.\n"
extern const char* const kRegistry;           // "Registry error.\n"
extern const char* const kAudioPortOpening;   // "Audio port opening error.\n"
extern const char* const kNoAudioPort;        // "No audio port found.\n"
extern const char* const kLoad;               // "Load error.\n"
extern const char* const kSave;               // "Save error.\n"
extern const char* const kProgramExecution;   // "Program execution error.\n"
extern const char* const kNoInstrument;       // "No instrument found.\n"
extern const char* const kModuleNestedTooDeep;// "Module nested too deep.\n"
extern const char* const kAnormalRectangle;   // "Anormal rectangle.\n"
extern const char* const kOperationTimedOut;  // "Operation timed out.\n"
}  // namespace kiv_text

// Reports are cut at this many characters (the debugger line included).
constexpr int kKivMaxReportLength = 2047;

// The diagnostic hook: code calls it where it notices an unexpected state. It reports nothing.
void kiv_trace(const char* source_file, int line, const char* format, ...) KIV_PRINTF(3, 4);

// Writes "<file>(<line>) : <warning> <message>" to the debugger output and shows the message in
// a "Warning" box owned by the window (none for a null handle). On a realtime thread the box is
// not shown. Returns the answer of the box (KivAnswer::Ok when none was shown).
KivAnswer kiv_warning(KivWindowHandle owner, const char* source_file, int line,
                      const char* format, ...) KIV_PRINTF(4, 5);
KivAnswer kiv_warning_text(KivWindowHandle owner, const char* source_file, int line,
                           const char* text);

// As kiv_warning with "<error>" and an "Error" box; afterwards the message loop of the calling
// thread ends with exit code 1 when this program lets errors end it (the standalone program).
KivAnswer kiv_error(KivWindowHandle owner, const char* source_file, int line,
                    const char* format, ...) KIV_PRINTF(4, 5);
KivAnswer kiv_error_text(KivWindowHandle owner, const char* source_file, int line,
                         const char* text);

// Whether kiv_error ends the message loop: only the standalone program turns this on; a plug-in
// must never post a quit to its host's thread.
void kiv_set_error_ends_message_loop(bool ends);
bool kiv_error_ends_message_loop();

// A Yes/No "Question" box: true unless the answer is No. The second argument is not shown.
bool kiv_question(KivWindowHandle owner, const char* unused_title, const char* format, ...)
    KIV_PRINTF(3, 4);
bool kiv_question_text(KivWindowHandle owner, const char* text);

// A Yes/No/Cancel "Question" box: 0 No, 1 Yes, 2 Cancel (also for a box closed otherwise).
int kiv_question_cancel(KivWindowHandle owner, const char* unused_title, const char* format, ...)
    KIV_PRINTF(3, 4);
int kiv_question_cancel_text(KivWindowHandle owner, const char* text);

// Marks the calling thread as realtime (the audio callback) for the scope's life: reports made on
// it are logged and never shown, since a modal box would stall the audio.
class KivRealtimeThreadScope {
 public:
  KivRealtimeThreadScope();
  ~KivRealtimeThreadScope();
  KivRealtimeThreadScope(const KivRealtimeThreadScope&) = delete;
  KivRealtimeThreadScope& operator=(const KivRealtimeThreadScope&) = delete;

 private:
  bool was_realtime_;
};
bool kiv_on_realtime_thread();
