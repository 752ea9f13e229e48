// A library that exports none of the add-on functions: loading it works, every lookup fails.
extern "C" __attribute__((visibility("default"))) int SwTestEmptyStub() {
  return 0;
}
