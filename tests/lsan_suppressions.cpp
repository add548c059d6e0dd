// Linked into every program of the sanitizer build: leaks that belong to
// system libraries, which free what they cache only at exit (or never), are
// not ours to report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libcdio.so\n"
           // The X11 platform of the toolkit talks to the session bus (the
           // desktop's theme and accessibility) through libdbus, which keeps
           // one buffer of its own to the end.
           "leak:libdbus-1.so\n";
}
