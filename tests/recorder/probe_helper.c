/* Helper library of the recorder probe, opened with RTLD_DEEPBIND: its malloc
 * and free bind to the C library first unless the recorder clears that flag. */
#include <stdlib.h>

__attribute__((visibility("default"))) void *probe_helper_malloc(size_t n) { return malloc(n); }

__attribute__((visibility("default"))) void probe_helper_free(void *p) { free(p); }
