// How the programs end on the signals a desktop or a shell sends: SIGINT
// (Ctrl-C), SIGTERM (logging off, kill) and SIGHUP (the terminal went away).
// A signal that was ignored when the program started (nohup, a script's
// background job) stays ignored: whoever started us asked for that.
#pragma once

namespace App {

// The window program's way: SIGTERM and SIGHUP end it at once with status 0,
// as logging off is no failure; SIGINT keeps its default.
void EndQuietlyOnLogout();

// A measuring program's way: on SIGINT, SIGTERM and SIGHUP, `cleanup` runs
// (async-signal-safe calls only; null: nothing), then the process dies of
// the signal itself. Its parent then sees death by that signal, not an exit
// status: a shell stops its loop only so, and still reports 128 + n.
void DieOfSignals(void (*cleanup)());

}  // namespace App
