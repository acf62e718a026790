/* A tiny module for the module-loading tests. */
__attribute__((visibility("default"))) int TestModule_Add(int a, int b) { return a + b; }

__attribute__((visibility("default"))) const char* TestModule_Name(void) { return "vektestmodule"; }
