// Leaks the sanitizer build must not blame on us.
//
// fontconfig leaks a few bytes while it parses the system's configuration
// files, once per process, when Xft first initialises it. Only that path is
// suppressed, so a pattern we forget to destroy still shows up. fontconfig
// has no frame pointers: the sanitizer must unwind allocations the slow
// way to see that path at all.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:FcInitLoadConfigAndFonts\n"; }
