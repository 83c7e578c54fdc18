// Linked only into sanitizer builds of the window and its tests: points
// LeakSanitizer at the suppressions for leaks inside Qt's own libraries.

extern "C" const char* __lsan_default_options() {
  return "suppressions=" EITOOL_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
