// Linked into every executable of a sanitizer build. It names what outside libraries keep for the
// life of the process: font caches, cipher providers, the desktop bus, and Qt's stand-in keyboard.
// And one outside leak that we cannot reach: glibc's newlocale keeps its copy of LOCPATH.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libcrypto.so\n"
         "leak:libdbus-1.so\n"
         "leak:QInputDevice::\n"
         "leak:__argz_add_sep\n"
         "leak:__argz_create_sep\n";
}

// Tests compare what a program writes to standard error, so a suppression that was used stays
// quiet.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

// The thread checker sees neither the locks inside Qt, which is not built for it, so that Qt's own
// hand-over of a call to the window thread looks unguarded, nor the timed lock of this compiler's
// library, so that the trace log's unlock at exit looks like one of a lock never taken.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "mutex:kiv::Log_Writer_Stop\n";
}
