/* A stand-in for the outside debugger tool: it creates the link's section
   and semaphores, prints "ready", then prints each message the engine writes
   as "<count>:<text>" (bytes after the text's NUL dropped) and answers it,
   until "EXIT" arrives or nothing comes for ten seconds. It removes the names
   when it ends. Usage: debugger_tool SECTION_SIZE */
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static const char* const kMap = "/Velmora_Debug_map";
static const char* const kServer = "/Velmora_Debug_server";
static const char* const kClient = "/Velmora_Debug_client";

static void Unlink(void) {
    shm_unlink(kMap);
    sem_unlink(kServer);
    sem_unlink(kClient);
}

int main(int argc, char** argv) {
    const size_t size = argc > 1 ? (size_t)strtoul(argv[1], NULL, 10) : 65536;
    Unlink(); /* names left by a crashed run */
    const int handle = shm_open(kMap, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (handle < 0 || ftruncate(handle, (off_t)size) != 0) return 2;
    unsigned char* data = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
    sem_t* server = sem_open(kServer, O_CREAT | O_EXCL, 0600, 0);
    sem_t* client = sem_open(kClient, O_CREAT | O_EXCL, 0600, 0);
    if (data == MAP_FAILED || server == SEM_FAILED || client == SEM_FAILED) {
        Unlink();
        return 2;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += 10;
        int result;
        while ((result = sem_timedwait(server, &until)) != 0 && errno == EINTR) {}
        if (result != 0) break;
        const unsigned count = data[0] | data[1] << 8 | data[2] << 16 | (unsigned)data[3] << 24;
        const char* text = (const char*)data + 4;
        printf("%u:%s\n", count, text);
        fflush(stdout);
        const int exiting = count == 5 && memcmp(text, "EXIT", 5) == 0;
        sem_post(client);
        if (exiting) break;
    }
    Unlink();
    return 0;
}
