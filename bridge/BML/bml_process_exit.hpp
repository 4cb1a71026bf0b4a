// The host's process ending while another of its threads is inside a call
// of the in-process core. Exit runs the static destructors of the core and
// of the layer, which that call still uses: before any of them runs, the
// layer's exit handler refuses new in-process calls, interrupts the running
// statement and gives the calls a moment to leave; a call still inside
// then ends the process at once with the status the host gave exit
// (standard output and error flushed), as an out-of-process host ends.
//
// From the handler on, the exiting thread blocks SIGPIPE: the core's exit
// handlers write what its files still buffer, and a write to a pipe nobody
// reads fails there as in a statement.
//
// The handler is registered after the core's first initialisation, so that
// it runs before what the core set up; and, when the host's main thread has
// used the layer, again at the start of its exit (from the main thread's
// thread-local destructors, which exit runs before any other handler), so
// that it runs before everything.
#ifndef JIX_BML_PROCESS_EXIT_HPP
#define JIX_BML_PROCESS_EXIT_HPP

namespace bml {

// Marks the calling thread as using the in-process core for a scope.
class InProcessUse {
 public:
  InProcessUse();
  ~InProcessUse();
  InProcessUse(const InProcessUse &) = delete;
  InProcessUse &operator=(const InProcessUse &) = delete;
};

// Registers the exit handler after the core's first initialisation; the
// function interrupts the core's running statement.
void ArmProcessExit(void (*interrupt)());
// Notes that the calling thread uses the layer: its end, when it is the
// main thread's at exit, registers the handler again.
void NoteThreadUse();
// Whether the process has begun to exit with in-process calls under way;
// no new in-process call starts then.
bool ProcessEnding();

}  // namespace bml

#endif
