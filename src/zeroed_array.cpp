// The huge-page hint of zeroed arrays, where the kernel has one, and blocks
// that grow by moving their pages.
#include "zeroed_array.hpp"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void prefer_huge_pages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole huge pages inside the block can be advised.
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounds the start up and the end down to 2 MiB boundaries: with begin 0x100000 and 0x500000
    // bytes, first is 0x200000 and last 0x600000, so 4 MiB are advised.
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
    // A block that holds no whole huge page gets no advice.
    if (first < last) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

#if defined(__linux__)

namespace {

std::size_t whole_pages(std::size_t bytes) {
    constexpr std::size_t page = 4096;
    // Rounds up to whole 4 KiB pages, so 5000 gives 8192 and 0 gives 0.
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* resize_block(void* data, std::size_t old_bytes, std::size_t new_bytes) {
    // Fresh anonymous pages, and the pages mremap adds when it grows a block, read as zero.
    void* block = data == nullptr ? mmap(nullptr, whole_pages(new_bytes), PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  : mremap(data, whole_pages(old_bytes), whole_pages(new_bytes),
                                           MREMAP_MAYMOVE);
    if (block == MAP_FAILED) {
        return nullptr;
    }
#if defined(MADV_HUGEPAGE)
    if (data == nullptr) {
        // Advice is given once, when the mapping is made, over all of it.
        madvise(block, whole_pages(new_bytes), MADV_HUGEPAGE);
    }
#endif
    return block;
}

void free_block(void* data, std::size_t bytes) {
    if (data != nullptr) {
        // The length is rounded as it was when the block was mapped.
        munmap(data, whole_pages(bytes));
    }
}

#else

void* resize_block(void* data, std::size_t, std::size_t new_bytes) {
    // Given a null block, realloc allocates one; bytes beyond the old size are not zeroed.
    return std::realloc(data, new_bytes);
}

void free_block(void* data, std::size_t) {
    std::free(data);
}

#endif
