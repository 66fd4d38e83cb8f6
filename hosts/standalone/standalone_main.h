#pragma once
// The standalone program's run, apart from its entry point so that tests run it in-process with
// an application of their own: OLE, the process raised to high priority until the application
// has started, the application's start-up, message loop and shutdown.

class KivApplication;

// The process's settings object and application object (the program's most-derived class),
// built on the first call and destroyed at exit in reverse order; true. Windows build.
bool create_standalone_singletons();

// Runs the application: 0 when the user closed the program, the exit code that ended the loop
// otherwise (1 after an error box), and 1 when there is no application or it could not start.
// A start that failed half-way is shut down before this returns, so that no port or thread
// outlives it.
int run_standalone_application(KivApplication* application, const char* command_line);
