// A library that the build needing it links, and that is never where the loader looks.
extern "C" int pomizell_test_library_answer() { return 0; }
