/* A plug-in library for the "callnative" tests: Echo returns "echo:" + its
   text, allocated here; built once with and once without the Delete export. */
#include <stdlib.h>
#include <string.h>

static int g_loads = 0;

/* With Delete the engine hands each text back; without it a plug-in can only
   return text it keeps itself. */
static char* Allocate(size_t size) {
#ifdef WITH_DELETE
    return malloc(size);
#else
    static char buffer[256];
    return size <= sizeof buffer ? buffer : NULL;
#endif
}

__attribute__((constructor)) static void CountLoad(void) { ++g_loads; }

const char* Echo(const char* text) {
    char* result = Allocate(strlen(text) + 6);
    if (!result) return NULL;
    strcpy(result, "echo:");
    strcat(result, text);
    return result;
}

const char* Loads(const char* text) {
    (void)text;
    char* result = Allocate(12);
    if (!result) return NULL;
    result[0] = (char)('0' + g_loads);
    result[1] = '\0';
    return result;
}

const char* Nothing(const char* text) {
    (void)text;
    return NULL;
}

#ifdef WITH_DELETE
void Delete(const char* text) { free((void*)text); }
#endif
