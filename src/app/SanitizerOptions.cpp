// Linked into the programs only in the sanitizer build.
//
// fontconfig keeps a few bytes it allocates while parsing the system's
// configuration, once per process, when Xft first initialises it; that
// path alone is not reported, so a pattern we forget to destroy still is.
// fontconfig has no frame pointers: allocations must be unwound the slow way
// for the sanitizer to see that path at all.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:FcInitLoadConfigAndFonts\n"; }
// A program that ends normally runs the leak check at exit; the line that
// names the suppression used would be the only thing a quiet ending prints.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
