// Leak-checker suppressions built into the programs that draw text on X:
// fontconfig keeps (and loses track of) part of its configuration when it
// first reads it, once per process. Visible, so the checker's runtime finds it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
