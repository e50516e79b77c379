#include "model/termin.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "text/catalogue.hpp"

namespace novek {

TTermin::TTermin() {
    YearText.Set(LoadText(1002, 6));
    DurationText.Set("1");
    LeadDaysText.Set("");
}

struct TerminBlock::Storage {
    char* Begin = nullptr;
    char* End = nullptr;
    std::size_t Bytes = 0;
    std::size_t Used = 0;  // slots handed out
    std::size_t Live = 0;  // events not yet deleted
    bool BlockAlive = true;
    bool Mapped = false;
};

namespace {

// Blocks this large come straight from the kernel with their pages already
// in place: one call instead of a page fault for every 4 KiB.
constexpr std::size_t kMapThreshold = 64 * 1024;

// The blocks that still hold events. A program holds one or two at a time
// (the open calendar, perhaps the one a setup is replacing).
std::mutex gBlocksMutex;
std::vector<TerminBlock::Storage*>& Blocks() {
    static std::vector<TerminBlock::Storage*> blocks;
    return blocks;
}

// REQUIRES: gBlocksMutex held, no event left and the block object gone.
void Release(TerminBlock::Storage* storage) {
    std::erase(Blocks(), storage);
    if (storage->Mapped) {
        ::munmap(storage->Begin, storage->Bytes);
    } else {
        ::operator delete(storage->Begin);
    }
    delete storage;
}

}  // namespace

void* TTermin::operator new(std::size_t size) {
    return ::operator new(size);
}

void TTermin::operator delete(void* p, std::size_t size) noexcept {
    if (p == nullptr) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(gBlocksMutex);
        const auto* bytes = static_cast<const char*>(p);
        for (TerminBlock::Storage* storage : Blocks()) {
            if (bytes >= storage->Begin && bytes < storage->End) {
                if (--storage->Live == 0 && !storage->BlockAlive) {
                    Release(storage);
                }
                return;
            }
        }
    }
    ::operator delete(p, size);
}

TerminBlock::TerminBlock(std::size_t capacity) {
    auto storage = std::make_unique<Storage>();
    storage->Bytes = std::max<std::size_t>(capacity, 1) * sizeof(TTermin);
    if (storage->Bytes >= kMapThreshold) {
        void* p = ::mmap(nullptr, storage->Bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p != MAP_FAILED) {
            storage->Begin = static_cast<char*>(p);
            storage->Mapped = true;
        }
    }
    if (storage->Begin == nullptr) {
        storage->Begin = static_cast<char*>(::operator new(storage->Bytes));
    }
    storage->End = storage->Begin + storage->Bytes;
    const std::lock_guard<std::mutex> lock(gBlocksMutex);
    Blocks().push_back(storage.get());
    storage_ = storage.release();
}

TerminBlock::~TerminBlock() {
    const std::lock_guard<std::mutex> lock(gBlocksMutex);
    storage_->BlockAlive = false;
    if (storage_->Live == 0) {
        Release(storage_);
    }
}

std::size_t TerminBlock::Outstanding() {
    const std::lock_guard<std::mutex> lock(gBlocksMutex);
    return Blocks().size();
}

std::unique_ptr<TTermin> TerminBlock::Make(const TTermin& prototype) {
    const std::lock_guard<std::mutex> lock(gBlocksMutex);
    if ((storage_->Used + 1) * sizeof(TTermin) > storage_->Bytes) {
        return std::make_unique<TTermin>(prototype);
    }
    void* slot = storage_->Begin + storage_->Used * sizeof(TTermin);
    ++storage_->Used;
    ++storage_->Live;
    return std::unique_ptr<TTermin>(::new (slot) TTermin(prototype));
}

}  // namespace novek
