// Mesa's llvmpipe leaks 112 bytes in every process that draws (a bare EGL
// program that draws one triangle shows the same two 56-byte blocks), with
// stacks that cannot be told from ours. Leak checking is therefore off in
// this test program; AddressSanitizer and UBSan still check every access.
extern "C" int __lsan_is_turned_off() { return 1; }
