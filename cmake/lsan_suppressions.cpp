// Linked into every test program of an address-sanitizer build. Building
// kernels on a cold cache leaks inside the OpenCL driver and the LLVM it
// compiles with, and fontconfig keeps its configuration to the end of a
// widget test; glibc leaks the locale path it parses
// when a test loads a locale from LOCPATH, and libdbus a message buffer of
// the X11 platform's accessibility bridge (the window tests under a real
// window manager); those leaks are not ours to mend.
// libgsf's leaks (the directory entries of a damaged .xls) are suppressed
// only in the programs that read .xls files (lsan_libgsf.supp).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libpocl.so\n"
           "leak:libLLVM\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:argz_add_sep\n";
}

// The runtime's __tls_get_addr interceptor takes a dynamic TLS
// block that happens to start 16 bytes past a page boundary for one behind
// a header of glibc before 2.25, and reads its address and size from the
// two words in front of it: LeakSanitizer's tracer then faults at exit
// ("Tracer caught signal 11"), after every case has passed, whenever a
// thread's block lands there (the model pane's tests on an AMD EPYC, every
// run). glibc has had no such header since 2.25, and the blocks stay
// reachable through each thread's own vector of them, which is scanned.
//
// The kernels' compiler (LLVM, inside the OpenCL driver) gives a thread
// that compiles an alternate signal stack of its own from malloc; when that
// thread ends, the runtime's own teardown unmaps whatever alternate stack
// the thread has, fails on the heap block ("failed to deallocate ... unable
// to unmap") and stops the test. The first fit compiles on a thread that
// ends, so the runtime keeps out of alternate signal stacks.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0:use_sigaltstack=0";
}
