#include "HeapCounting.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VARO_SANITIZED_HEAP 1
#elif defined(__SANITIZE_THREAD__)
#define VARO_SANITIZED_HEAP 1
#define VARO_THREAD_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARO_SANITIZED_HEAP 1
#elif __has_feature(thread_sanitizer)
#define VARO_SANITIZED_HEAP 1
#define VARO_THREAD_SANITIZED_HEAP 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> gainedBytes{0}, peakBytes{0};

// Bytes gained, or given back where negative, while counting.
void added(long long bytes)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    const long long now = gainedBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

} // namespace

#ifdef VARO_SANITIZED_HEAP

// The sanitizer's allocator tells every block, a freed one's size asked before it goes.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace {
thread_local bool tellingItself = false;
const int hooked = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, size_t size) {
        if (!tellingItself)
            added((long long)size);
    },
    [](const volatile void* p) {
        if (p && counting.load(std::memory_order_relaxed))
            added(-(long long)__sanitizer_get_allocated_size(p));
    });
} // namespace

#ifdef VARO_THREAD_SANITIZED_HEAP
// ThreadSanitizer's allocator hands out a block from aligned_alloc without
// telling the hook, and a band is such a block: it is counted here, once
// whether or not a later allocator tells the hook too.
extern "C" void* __interceptor_aligned_alloc(size_t alignment, size_t size);
extern "C" void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    tellingItself = true;
    void* p = __interceptor_aligned_alloc(alignment, size);
    tellingItself = false;
    if (p)
        added((long long)__sanitizer_get_allocated_size(p));
    return p;
}
#endif

#else

#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

// In front of the C library's allocator a block counts by its usable size,
// but one aligned to more than a page is cut from a larger one whose slack
// it never touches, which its usable size counts: it counts by the size
// asked for, listed here until it goes, counting or not, so that no entry
// outlives its block and is read for another one at its address. Such
// blocks are few (a band); any past the list count as others do.
std::atomic<void*> alignedAt[16];
std::atomic<long long> alignedBytes[16];

void* counted(void* p, size_t alignment = 0, size_t size = 0)
{
    for (int i = 0; p && alignment > 4096 && i < 16; ++i) {
        void* empty = nullptr;
        if (alignedAt[i].compare_exchange_strong(empty, p)) {
            alignedBytes[i].store((long long)size);
            added((long long)size);
            return p;
        }
    }
    if (p)
        added((long long)malloc_usable_size(p));
    return p;
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept
{
    return counted(__libc_malloc(size));
}

// A block going gives back the bytes it counted by; its entry goes with it.
void free(void* p) noexcept
{
    for (int i = 0; p && i < 16; ++i) {
        void* listed = p;
        const long long bytes = alignedBytes[i].load();
        if (alignedAt[i].load() == p && alignedAt[i].compare_exchange_strong(listed, nullptr)) {
            added(-bytes);
            return __libc_free(p);
        }
    }
    if (p && counting.load(std::memory_order_relaxed))
        added(-(long long)malloc_usable_size(p));
    __libc_free(p);
}

void* calloc(size_t count, size_t size) noexcept
{
    return counted(__libc_calloc(count, size));
}

// Never asked of a block aligned past a page.
void* realloc(void* p, size_t size) noexcept
{
    const long long before = p ? (long long)malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, size);
    // Failing, it leaves the block as it was; asked for nothing, it frees it.
    if (q || size == 0)
        added(-before);
    return counted(q);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size), alignment, size);
}

int posix_memalign(void** to, size_t alignment, size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *to = counted(p, alignment, size);
    return 0;
}

} // extern "C"

#endif

namespace HeapCounting {

void start()
{
    counting.store(false);
    gainedBytes.store(0);
    peakBytes.store(0);
    counting.store(true);
}

void stop() { counting.store(false); }
qint64 gained() { return gainedBytes.load(); }
qint64 peak() { return peakBytes.load(); }
void markPeak() { peakBytes.store(gainedBytes.load()); }

} // namespace HeapCounting
