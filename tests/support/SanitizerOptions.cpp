// Under ThreadSanitizer the first race ends the test process (exit code 66). A case that
// runs in a child of its own (services/DeviceTestKit.h) leaves by quick_exit, which skips the
// sanitizer's failing exit at the end, so a race reported there would only print into the
// child's captured output and the case would pass.
#if defined(__SANITIZE_THREAD__)
#define M52600_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define M52600_THREAD_SANITIZER 1
#endif
#endif

#ifdef M52600_THREAD_SANITIZER
extern "C" const char* __tsan_default_options() { return "halt_on_error=1"; }
#endif
