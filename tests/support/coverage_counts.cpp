// The coverage build's counts written where the program ends or stops by
// itself: libgcov writes them at exit(), and neither _Exit nor a signal's
// default action gets there. Linked into that build's program alone, with
// the linker's --wrap=_Exit and --wrap=raise, so that the program's own calls
// come here first. Writing the counts is not async-signal-safe (it writes
// files), which that build alone accepts.

// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming): libgcov's and the linker's names
extern "C" {
void __gcov_dump();
void __gcov_reset();
[[noreturn]] void __real__Exit(int status);
int __real_raise(int sig);

[[noreturn]] void __wrap__Exit(int status)
{
    __gcov_dump();
    __real__Exit(status);
}

// A signal raised again after the program put the terminal back: it ends
// the process, or stops it. The counts so far are written and start again
// from zero, so that a process that goes on after a stop adds only what is
// new at its end.
int __wrap_raise(int sig)
{
    __gcov_dump();
    __gcov_reset();
    return __real_raise(sig);
}
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
