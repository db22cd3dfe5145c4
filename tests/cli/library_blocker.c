/* Test-only, preloaded into gridlet-cli: dlopen of a library whose name
 * holds GRIDLET_TEST_BLOCKED_LIBRARY fails as though it were not
 * installed (with dlerror set, as a real failure sets it). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

void *dlopen(const char *file, int mode) {
    void *(*real)(const char *, int) = (void *(*)(const char *, int))dlsym(RTLD_NEXT, "dlopen");
    const char *blocked = getenv("GRIDLET_TEST_BLOCKED_LIBRARY");
    if (file != NULL && blocked != NULL && *blocked != '\0' && strstr(file, blocked) != NULL)
        return real("/nonexistent/blocked-by-the-test.so", mode);
    return real(file, mode);
}
