// A logout, "kill" or Ctrl+C asks the game to close as its window's close
// button would: SIGTERM, SIGINT and SIGHUP are turned into a request that the
// main window takes once per frame. A second signal ends the process at once
// (but for another signal within half a second: a session that ends sends
// SIGHUP behind its SIGTERM),
// and so does a watchdog when the main thread has not taken the first within
// kAnswerDelay (it is stuck in a long call: a pattern, a decoder, a system
// call), saying so on standard error. A main thread that is still writing a
// file (NoteWriterProgress) is not stuck: the watchdog waits while it writes.
// The window system may end the game too: a window destroyed from outside
// asks as a signal does; a display that is gone cannot wait for a frame, so
// the close's saves run at once and the process ends.
#pragma once
#include <cstdint>
#include <functional>

namespace velmora::platform {

constexpr uint32_t kAnswerDelay = 1500;  // ms from the first signal (or the last write) to the watchdog's end

// Once, on the main thread: also starts the watchdog's thread (when the
// system gives none, a timer keeps its time; without that too, standard
// error says so and the game goes on without it), and makes std::terminate
// end the game through the close's saves
// with status 1, saying on standard error what escaped. An exception that
// escapes on another thread asks the main thread to end so at its next
// frame; when it has not within kAnswerDelay, nor written, the process
// ends without the saves.
void InstallTerminationSignals();
// True once after a signal or RequestTermination. After an exception that
// escaped on another thread it does not return: the close's saves run and
// the process ends with status 1.
bool TakeTerminationRequest();
bool IsTerminationRequested();  // a request waits to be taken
// A request came (taken or not) or the display is gone: the game is ending,
// and nothing may ask the player any more.
bool IsTerminating();

// The window system took the game's window away: the main window closes at
// its next frame as after a signal. Main thread; no watchdog (that thread saw it).
void RequestTermination();

// A writer of the main thread moved on (a piece of a file written): the
// watchdog gives the main thread another kAnswerDelay. Other threads' writes
// do not count.
void NoteWriterProgress();

// The close's saves, for an end that cannot wait for the main window's next
// frame: files only, no window or display calls. Set by the main window;
// empty clears them.
void SetCloseSaves(std::function<void()> saves);
// Runs the close's saves (once in the process; what they throw is said on
// standard error), then ends it with status (0, as a close does); never
// returns. For a caller that cannot go back to what it was called from (a
// display that is gone, Lua that failed outside any protected call). A
// second caller on another thread waits for the first to end the process,
// but no longer than kAnswerDelay after the main thread's last write: then
// it ends it with status 1, saying so on standard error. A call from within
// the saves ends the process at once.
[[noreturn]] void EndThroughCloseSaves(int status = 0);

}  // namespace velmora::platform
