// Linked into every executable of a sanitizer build. It names what outside libraries keep for the
// life of the process: font caches, cipher providers, the desktop bus, and Qt's stand-in keyboard.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libcrypto.so\n"
         "leak:libdbus-1.so\n"
         "leak:QInputDevice::\n";
}
