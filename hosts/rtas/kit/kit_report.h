#pragma once
// The kit's error report. A report is either logged (a fault for the developer: a request the
// kit should never make) or shown to the user (the plug-in did not load). Neither ever holds up
// the host's call: a shown report opens its box on a thread of its own and the call returns at
// once, because hosts call from threads that may run no message loop.
//
// One replaceable hook takes every report, so a program that plays the kit's side (a test)
// answers instead of the user. Without a hook, a report is written to the debugger's output
// (standard error in the native build) and a shown one also opens its box (Windows).

#include <cstdint>

enum KitReportKind : int32_t {
  kKitReportLogged = 0,
  kKitReportShown = 1,
};

// The hook: the kind and the report's text (valid for the call only).
using KitReportHook = void (*)(int32_t kind, const char* text);

// Installs a hook (null restores the default) and answers the previous one. Exported from the
// plug-in file, so that a program that loads it can take its reports.
extern "C" KitReportHook RtasSetReportHook(KitReportHook hook);

void kit_report(KitReportKind kind, const char* text);
