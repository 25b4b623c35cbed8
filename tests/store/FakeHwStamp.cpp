// Stand-ins for libHwStamp.so that misbehave in one way each, to drive the identity's failure
// messages: no export, a null answer, an empty answer.
#if defined(FAKE_HWSTAMP_NULL)
extern "C" __attribute__((visibility("default"))) const char* HwStamp() { return nullptr; }
#elif defined(FAKE_HWSTAMP_EMPTY)
extern "C" __attribute__((visibility("default"))) const char* HwStamp() { return ""; }
#else
extern "C" __attribute__((visibility("default"))) const char* SomethingElse() { return "1"; }
#endif
