#include "HeapCounting.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARO_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VARO_SANITIZED_HEAP 1
#endif
#endif

#ifndef VARO_SANITIZED_HEAP
#include <malloc.h>
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> gainedBytes{0};
std::atomic<long long> peakBytes{0};

void added(long long bytes)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    const long long now = gainedBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void removed(long long bytes)
{
    if (counting.load(std::memory_order_relaxed))
        gainedBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

} // namespace

#ifdef VARO_SANITIZED_HEAP

// The sanitizer's allocator tells every block, a freed one's size asked before it goes.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void install()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, size_t size) { added((long long)size); },
        [](const volatile void* p) {
            if (p && counting.load(std::memory_order_relaxed))
                removed((long long)__sanitizer_get_allocated_size(p));
        });
    Q_UNUSED(installed);
}

} // namespace

#else

// In front of the C library's allocator, every block counted by its usable size.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

void install() {}

void* counted(void* p)
{
    if (p)
        added((long long)malloc_usable_size(p));
    return p;
}

// A block aligned to more than a page is cut from a larger one whose slack
// it never touches, which its usable size counts: it is counted by the size
// asked for, listed here until it goes, counting or not, so that no entry
// outlives its block and is read for another one at its address. Such
// blocks are few (a band); any past the list count as others do.
struct AlignedBlock
{
    std::atomic<void*> p{nullptr};
    std::atomic<long long> bytes{0};
};
AlignedBlock alignedBlocks[16];
std::atomic<int> alignedListed{0};

void* countedAligned(void* p, size_t alignment, size_t size)
{
    if (p && alignment > 4096)
        for (AlignedBlock& block : alignedBlocks) {
            void* empty = nullptr;
            if (block.p.compare_exchange_strong(empty, p)) {
                block.bytes.store((long long)size);
                alignedListed.fetch_add(1);
                added((long long)size);
                return p;
            }
        }
    return counted(p);
}

// The bytes a block going was counted by; its entry goes with it.
long long countedBytes(void* p)
{
    if (alignedListed.load() > 0)
        for (AlignedBlock& block : alignedBlocks) {
            void* listed = p;
            const long long bytes = block.bytes.load();
            if (block.p.load() == p && block.p.compare_exchange_strong(listed, nullptr)) {
                alignedListed.fetch_sub(1);
                return bytes;
            }
        }
    return (long long)malloc_usable_size(p);
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept
{
    return counted(__libc_malloc(size));
}

void free(void* p) noexcept
{
    if (p && (counting.load(std::memory_order_relaxed) || alignedListed.load() > 0))
        removed(countedBytes(p));
    __libc_free(p);
}

void* calloc(size_t count, size_t size) noexcept
{
    return counted(__libc_calloc(count, size));
}

void* realloc(void* p, size_t size) noexcept
{
    // Never asked of a block aligned past a page.
    const long long before = p ? (long long)malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, size);
    // Failing, it leaves the block as it was; asked for nothing, it frees it.
    if (q || size == 0)
        removed(before);
    return counted(q);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    return countedAligned(__libc_memalign(alignment, size), alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    return countedAligned(__libc_memalign(alignment, size), alignment, size);
}

int posix_memalign(void** to, size_t alignment, size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *to = countedAligned(p, alignment, size);
    return 0;
}

} // extern "C"

#endif

namespace HeapCounting {

void start()
{
    install();
    counting.store(false);
    gainedBytes.store(0);
    peakBytes.store(0);
    counting.store(true);
}

void stop()
{
    counting.store(false);
}

qint64 gained()
{
    return gainedBytes.load();
}

qint64 peak()
{
    return peakBytes.load();
}

void markPeak()
{
    peakBytes.store(gainedBytes.load());
}

} // namespace HeapCounting
