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

// Tests compare what a program writes to standard error, so a suppression that was used stays quiet.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
