/* The JavaScript engine of the scripts: Duktape, built from the source that
   Debian ships, with the limits a script must not pass. Code that calls the
   engine includes this header and never duktape.h alone, so that it sees the
   configuration the engine was built with. */
#ifndef ORVAN_DUKTAPE_HEAP_H
#define ORVAN_DUKTAPE_HEAP_H

#include <stddef.h>

#include <duk_config.h>

/* A script that runs past its deadline is stopped from inside the bytecode
   loop, whatever it does there; the check runs every few hundred thousand
   instructions. */
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) orvan_duktape_timed_out (udata)

/* Script calls do not nest on the C stack, so the depth of a script's own
   recursion is bounded by this count and by the memory limit alone; the
   packaged 10000 would refuse recursion that sound scripts do. Calls that go
   through native code (callbacks of the built-ins, toString, getters, the
   orvan functions) keep the packaged limit of 1000 nested native calls. */
#undef DUK_USE_CALLSTACK_LIMIT
#define DUK_USE_CALLSTACK_LIMIT 100000

#include <duktape.h>

#if defined(__cplusplus)
extern "C" {
#endif

/* The limits of one heap. The heap keeps a pointer to them: they outlive it. */
typedef struct OrvanDuktapeLimits
{
    double deadline;      /* on the clock of orvan_duktape_now */
    size_t memoryLimit;   /* bytes the heap may hold at once */
    size_t memoryInUse;
    int timedOut;         /* set once the deadline passed; stays set */
    int memoryRefused;    /* an allocation was refused for the limit */
    void* owner;          /* for the caller's native functions */
} OrvanDuktapeLimits;

/* A monotonic clock, in seconds. */
double orvan_duktape_now (void);

/* A new heap whose allocations count against the limits, or NULL. */
duk_context* orvan_duktape_create_heap (OrvanDuktapeLimits* limits);

/* The limits a heap was created with. */
OrvanDuktapeLimits* orvan_duktape_limits (duk_context* ctx);

/* True, from then on, once the deadline has passed. */
duk_bool_t orvan_duktape_timed_out (void* limits);

#if defined(__cplusplus)
}
#endif

#endif
