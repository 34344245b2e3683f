/* LD_PRELOAD allocation counter: live bytes per allocating thread, written every
 * MALLOCCOUNT_PERIOD seconds (default 10) to MALLOCCOUNT_OUT (default stderr).
 * A block is charged to the thread that allocated it until it is freed, whichever thread frees it,
 * so a thread whose live bytes keep rising is the one growing its malloc arena.
 * Build: gcc -O2 -fno-builtin -shared -fPIC -o malloccount.so malloccount.c -ldl -lpthread */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define MC_MAGIC 0x4d43u
// The header is 32 bytes on a 64-bit build (8 + 4 + 4 + 8 + 8), a multiple of 16, so stepping over
// it keeps the alignment the real malloc gave. It must stay equal to the size of mcHead.
#define MC_HEAD 32
#define MC_SLOTS 4096

typedef struct
{
    // The pointer the real allocator returned, which is what its free must get back; it differs
    // from the caller's pointer by the offset given to Track.
    void* base;
    uint32_t tid;
    uint32_t magic;
    size_t size;
    size_t pad;
} mcHead;

typedef struct
{
    // Zero marks an unclaimed slot. Once claimed, a slot keeps its tid, so a lookup can stop at
    // the first free one.
    _Atomic uint32_t tid;
    _Atomic int64_t live;
    // Counts allocations made and is not lowered by free; a realloc that moves a block adds one
    // too.
    _Atomic int64_t calls;
} mcSlot;

static mcSlot s_aSlots[MC_SLOTS];
static void* (*s_pfnMalloc)(size_t);
static void (*s_pfnFree)(void*);
static void* (*s_pfnMemalign)(size_t, size_t);
static char s_aBoot[1 << 16];
static _Atomic size_t s_uBoot;
static _Atomic int s_iInit;
// Monotonic seconds at which the next report is due; zero until the first allocation arms it.
static _Atomic long s_iNextDump;
static _Atomic int s_bDumping;
static __thread int t_bInside;
static __thread int t_bInInit;

static void Init(void)
{
    int iExpected = 0;
    if (!atomic_compare_exchange_strong(&s_iInit, &iExpected, 1))
    {
        // Other threads wait here for state 2, since before that the real function pointers may
        // still be null.
        while (atomic_load(&s_iInit) != 2) {}
        return;
    }
    // Sends this thread's own allocations during dlsym to Boot; without it they would re-enter
    // Init and wait forever for state 2.
    t_bInInit = 1;
    s_pfnMalloc = dlsym(RTLD_NEXT, "malloc");
    s_pfnFree = dlsym(RTLD_NEXT, "free");
    s_pfnMemalign = dlsym(RTLD_NEXT, "memalign");
    t_bInInit = 0;
    atomic_store(&s_iInit, 2);
}

// dlsym may allocate while the real functions are looked up: those blocks come from a static buffer.
static void* Boot(size_t uSize)
{
    // Rounds header plus size up to 64 bytes: a request for 100 takes (132 + 63) & ~63 = 192. The
    // atomic add gives each caller its own range without a lock.
    size_t uAt = atomic_fetch_add(&s_uBoot, (uSize + MC_HEAD + 63) & ~(size_t)63);
    return uAt + uSize + MC_HEAD <= sizeof s_aBoot ? s_aBoot + uAt + MC_HEAD : NULL;
}

// Finds or claims a thread's slot by linear probing, without a lock. Tid 5000 starts at 5000 %
// 4096 = 904 and moves to 905 if another tid holds that. Losing the claim is fine when the winner
// stored the same tid.
static mcSlot* Slot(uint32_t uTid)
{
    for (uint32_t i = 0; i < MC_SLOTS; ++i)
    {
        mcSlot* p = &s_aSlots[(uTid + i) % MC_SLOTS];
        uint32_t uOld = atomic_load(&p->tid);
        if (uOld == uTid)
        {
            return p;
        }
        if (uOld == 0)
        {
            uint32_t uZero = 0;
            if (atomic_compare_exchange_strong(&p->tid, &uZero, uTid) || uZero == uTid)
            {
                return p;
            }
        }
    }
    return &s_aSlots[0];
}

static void Dump(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    long iNext = atomic_load(&s_iNextDump);
    if (iNext == 0)
    {
        const char* pPeriod = getenv("MALLOCCOUNT_PERIOD");
        atomic_store(&s_iNextDump, t.tv_sec + (pPeriod ? atol(pPeriod) : 10));
        return;
    }
    // The time is tested first, so the flag is taken only when a report is due, and only one
    // thread writes it while the others carry on.
    if (t.tv_sec < iNext || atomic_exchange(&s_bDumping, 1))
    {
        return;
    }
    const char* pPeriod = getenv("MALLOCCOUNT_PERIOD");
    atomic_store(&s_iNextDump, t.tv_sec + (pPeriod ? atol(pPeriod) : 10));
    const char* pOut = getenv("MALLOCCOUNT_OUT");
    int iFd = pOut ? open(pOut, O_WRONLY | O_CREAT | O_APPEND, 0644) : 2;
    char aLine[256];
    for (int i = 0; i < MC_SLOTS; ++i)
    {
        uint32_t uTid = atomic_load(&s_aSlots[i].tid);
        if (uTid == 0)
        {
            continue;
        }
        char aName[64] = "?";
        char aPath[64];
        snprintf(aPath, sizeof aPath, "/proc/self/task/%u/comm", uTid);
        int iComm = open(aPath, O_RDONLY);
        if (iComm >= 0)
        {
            ssize_t n = read(iComm, aName, sizeof aName - 1);
            // The kernel ends the name with a newline, which the terminator replaces: "bash" reads
            // as 5 bytes, so index 4 is cleared.
            aName[n > 0 ? n - 1 : 0] = 0;
            close(iComm);
        }
        int iLen = snprintf(aLine, sizeof aLine, "%ld tid %u %-16s live %lld calls %lld\n",
                            (long)t.tv_sec, uTid, aName, (long long)atomic_load(&s_aSlots[i].live),
                            (long long)atomic_load(&s_aSlots[i].calls));
        if (write(iFd, aLine, (size_t)iLen) < 0) {}
    }
    if (pOut)
    {
        close(iFd);
    }
    atomic_store(&s_bDumping, 0);
}

static void* Track(void* pBase, size_t uOffset, size_t uSize)
{
    if (pBase == NULL)
    {
        return NULL;
    }
    // The header ends right where the caller's memory starts, so free finds it by stepping back
    // MC_HEAD whatever the alignment. With an offset of 64 it lies at base + 32.
    mcHead* h = (mcHead*)((char*)pBase + uOffset - MC_HEAD);
    h->base = pBase;
    h->tid = (uint32_t)syscall(SYS_gettid);
    h->magic = MC_MAGIC;
    h->size = uSize;
    mcSlot* s = Slot(h->tid);
    atomic_fetch_add(&s->live, (int64_t)uSize);
    atomic_fetch_add(&s->calls, 1);
    // Reporting may itself allocate; the flag lets such blocks be counted without starting another
    // report.
    if (!t_bInside)
    {
        t_bInside = 1;
        Dump();
        t_bInside = 0;
    }
    return (char*)pBase + uOffset;
}

void* malloc(size_t uSize)
{
    if (atomic_load(&s_iInit) != 2)
    {
        if (t_bInInit)
        {
            return Boot(uSize);
        }
        Init();
    }
    return Track(s_pfnMalloc(uSize + MC_HEAD), MC_HEAD, uSize);
}

void free(void* p)
{
    // Boot blocks carry no header, so they are recognised by address and never given back.
    if (p == NULL || ((char*)p >= s_aBoot && (char*)p < s_aBoot + sizeof s_aBoot))
    {
        return;
    }
    mcHead* h = (mcHead*)((char*)p - MC_HEAD);
    if (h->magic != MC_MAGIC)
    {
        abort();
    }
    atomic_fetch_sub(&Slot(h->tid)->live, (int64_t)h->size);
    h->magic = 0;
    s_pfnFree(h->base);
}

void* calloc(size_t n, size_t uSize)
{
    size_t uTotal = n * uSize;
    void* p = malloc(uTotal);
    if (p != NULL)
    {
        // The build needs -fno-builtin here, or gcc may merge malloc and memset into a call to
        // calloc, which would recurse.
        memset(p, 0, uTotal);
    }
    return p;
}

size_t malloc_usable_size(void* p)
{
    return p ? ((mcHead*)((char*)p - MC_HEAD))->size : 0;
}

// Never resizes in place: a tracked block of 100 grown to 300 gets a new block, 100 bytes copied
// and the old one freed, so its charge moves to the calling thread. If malloc fails, the old block
// stays valid.
void* realloc(void* p, size_t uSize)
{
    if (p == NULL)
    {
        return malloc(uSize);
    }
    if (uSize == 0)
    {
        free(p);
        return NULL;
    }
    size_t uOld = ((char*)p >= s_aBoot && (char*)p < s_aBoot + sizeof s_aBoot)
                      ? uSize
                      : ((mcHead*)((char*)p - MC_HEAD))->size;
    void* q = malloc(uSize);
    if (q != NULL)
    {
        memcpy(q, p, uOld < uSize ? uOld : uSize);
        free(p);
    }
    return q;
}

void* memalign(size_t uAlign, size_t uSize)
{
    if (atomic_load(&s_iInit) != 2)
    {
        if (t_bInInit)
        {
            return Boot(uSize);
        }
        Init();
    }
    // The header must fit in the padding before the aligned address, so an alignment of 16 becomes
    // 32.
    if (uAlign < MC_HEAD)
    {
        uAlign = MC_HEAD;
    }
    return Track(s_pfnMemalign(uAlign, uSize + uAlign), uAlign, uSize);
}

void* aligned_alloc(size_t uAlign, size_t uSize)
{
    return memalign(uAlign, uSize);
}

int posix_memalign(void** pp, size_t uAlign, size_t uSize)
{
    void* p = memalign(uAlign, uSize);
    if (p == NULL)
    {
        return 12;
    }
    *pp = p;
    return 0;
}

void* valloc(size_t uSize)
{
    return memalign(4096, uSize);
}

void* pvalloc(size_t uSize)
{
    // Rounds up to whole 4096-byte pages: 5000 becomes 8192, and that is the size charged.
    return memalign(4096, (uSize + 4095) & ~(size_t)4095);
}
