#include "model/termin.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>

#include "text/catalogue.hpp"
#include "text/text_ids.hpp"

namespace novek {

TTermin::TTermin(std::int16_t language) {
    YearText.Set(LoadText(language, kTextEveryYear, decltype(YearText)::MaxLength));
    DurationText.Set("1");
    LeadDaysText.Set("");
}

struct TerminBlock::Storage {
    char* Begin = nullptr;
    std::size_t Bytes = 0;
    std::size_t Slots = 0;
    std::size_t Used = 0;  // slots handed out
    // The block object and every event not yet deleted hold one reference.
    std::atomic<std::size_t> References{1};
    bool Mapped = false;
};

namespace {

// Every TTermin is preceded by the block it lives in, or nullptr for one of
// its own on the heap: deleting one then needs no search and no lock.
constexpr std::size_t kPrefix = std::max(sizeof(TerminBlock::Storage*), alignof(TTermin));
static_assert(kPrefix % alignof(TTermin) == 0 && sizeof(TTermin) % alignof(TTermin) == 0);
// A slot is rounded up to the pointer's alignment, so that the pointer in
// front of every slot's event is aligned too: without a vtable an event is
// 74 bytes, aligned to 2.
constexpr std::size_t kSlotAlign = alignof(TerminBlock::Storage*);
constexpr std::size_t kSlot =
    (kPrefix + sizeof(TTermin) + kSlotAlign - 1) / kSlotAlign * kSlotAlign;
static_assert(kPrefix % kSlotAlign == 0 && kSlot % kSlotAlign == 0);

// Blocks this large come straight from the kernel with their pages already
// in place: one call instead of a page fault for every 4 KiB.
constexpr std::size_t kMapThreshold = 64 * 1024;

TerminBlock::Storage*& OwnerOf(void* object) {
    return *reinterpret_cast<TerminBlock::Storage**>(static_cast<char*>(object) - kPrefix);
}

void Unref(TerminBlock::Storage* storage) {
    if (storage->References.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    if (storage->Mapped) {
        ::munmap(storage->Begin, storage->Bytes);
    } else {
        ::operator delete(storage->Begin);
    }
    delete storage;
}

}  // namespace

void* TTermin::operator new(std::size_t size) {
    char* raw = static_cast<char*>(::operator new(kPrefix + size));
    void* object = raw + kPrefix;
    OwnerOf(object) = nullptr;
    return object;
}

void TTermin::operator delete(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    if (TerminBlock::Storage* storage = OwnerOf(p)) {
        Unref(storage);
    } else {
        ::operator delete(static_cast<char*>(p) - kPrefix);
    }
}

TerminBlock::TerminBlock(std::size_t capacity) : storage_(new Storage) {
    storage_->Slots = capacity;
    storage_->Bytes = std::max<std::size_t>(capacity, 1) * kSlot;
    if (storage_->Bytes >= kMapThreshold) {
        void* p = ::mmap(nullptr, storage_->Bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p != MAP_FAILED) {
            storage_->Begin = static_cast<char*>(p);
            storage_->Mapped = true;
        }
    }
    if (storage_->Begin == nullptr) {
        storage_->Begin = static_cast<char*>(::operator new(storage_->Bytes));
    }
}

TerminBlock::~TerminBlock() {
    Unref(storage_);
}

std::unique_ptr<TTermin> TerminBlock::Make(const TTermin& prototype) {
    if (storage_->Used == storage_->Slots) {
        return std::make_unique<TTermin>(prototype);
    }
    char* slot = storage_->Begin + storage_->Used * kSlot;
    ++storage_->Used;
    storage_->References.fetch_add(1, std::memory_order_relaxed);
    void* object = slot + kPrefix;
    OwnerOf(object) = storage_;
    return std::unique_ptr<TTermin>(::new (object) TTermin(prototype));
}

}  // namespace novek
