/* The engine itself, compiled once with the configuration of DuktapeHeap.h,
   and the allocator and clock that hold a heap to its limits. */
#define DUK_COMPILING_DUKTAPE
#define DUK_SINGLE_FILE
#include "DuktapeHeap.h"

#include <duktape.c>

#include <stdlib.h>
#include <time.h>

/* Every block carries its size in front, so that a reallocation or a free
   knows how much to give back to the count. */
typedef union
{
    size_t size;
    max_align_t alignment;
} BlockHeader;

/* Past the deadline nothing more is given either: the built-ins loop in C,
   where the bytecode interrupt does not reach, but they allocate as they go
   (a join or a walk over a sparse array of four billion entries). */
static int fits (OrvanDuktapeLimits* limits, size_t more)
{
    if (orvan_duktape_timed_out (limits))
        return 0;

    if (more <= limits->memoryLimit - limits->memoryInUse)
        return 1;

    limits->memoryRefused = 1;
    return 0;
}

static void* allocate (void* udata, duk_size_t size)
{
    OrvanDuktapeLimits* limits = (OrvanDuktapeLimits*) udata;
    BlockHeader* block;

    if (size == 0 || ! fits (limits, size) || size > SIZE_MAX - sizeof (BlockHeader))
        return NULL;

    block = (BlockHeader*) malloc (sizeof (BlockHeader) + size);
    if (block == NULL)
        return NULL;

    block->size = size;
    limits->memoryInUse += size;
    return block + 1;
}

static void release (void* udata, void* pointer)
{
    OrvanDuktapeLimits* limits = (OrvanDuktapeLimits*) udata;
    BlockHeader* block;

    if (pointer == NULL)
        return;

    block = (BlockHeader*) pointer - 1;
    limits->memoryInUse -= block->size;
    free (block);
}

static void* reallocate (void* udata, void* pointer, duk_size_t size)
{
    OrvanDuktapeLimits* limits = (OrvanDuktapeLimits*) udata;
    BlockHeader* block;
    size_t old;

    if (pointer == NULL)
        return allocate (udata, size);

    if (size == 0)
    {
        release (udata, pointer);
        return NULL;
    }

    block = (BlockHeader*) pointer - 1;
    old = block->size;

    if ((size > old && ! fits (limits, size - old)) || size > SIZE_MAX - sizeof (BlockHeader))
        return NULL;

    block = (BlockHeader*) realloc (block, sizeof (BlockHeader) + size);
    if (block == NULL)
        return NULL;

    block->size = size;
    limits->memoryInUse = limits->memoryInUse - old + size;
    return block + 1;
}

double orvan_duktape_now (void)
{
    struct timespec now;
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

duk_bool_t orvan_duktape_timed_out (void* udata)
{
    OrvanDuktapeLimits* limits = (OrvanDuktapeLimits*) udata;

    if (! limits->timedOut && orvan_duktape_now() >= limits->deadline)
        limits->timedOut = 1;

    return limits->timedOut;
}

duk_context* orvan_duktape_create_heap (OrvanDuktapeLimits* limits)
{
    return duk_create_heap (allocate, reallocate, release, limits, NULL);
}

OrvanDuktapeLimits* orvan_duktape_limits (duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions (ctx, &functions);
    return (OrvanDuktapeLimits*) functions.udata;
}
