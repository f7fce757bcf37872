// Mesa's llvmpipe leaks 112 bytes in every process that draws (two 56-byte
// blocks whose stacks cannot be told from ours), so leak checking is off in
// this test program; AddressSanitizer and UBSan still check every access.
extern "C" int __lsan_is_turned_off() { return 1; }
