// The two sorted lists of the calendar: events by day and month (equal keys
// newest first) and to-do texts by byte value without repetitions. Both keep
// the capacity and growth step that the calendar file stores.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/termin.hpp"

namespace novek {

inline constexpr int MaxCollectionSize = 16380;

// A list's own error: code -1 for an index out of range (info: the index),
// code -2 for an insertion into a full list (info: the count). Each list
// reports to the handler it was given; without one the error goes unseen.
// The application words it (ListErrorMessage).
using ListErrorHandler = std::function<void(int code, int info)>;

enum class InsertResult { Inserted, Duplicate, Full };

struct SearchResult {
    bool Found = false;
    int Position = 0;
};

template <class Item, class Traits>
class SortedCollection {
public:
    using Key = typename Traits::Key;

    SortedCollection() = default;
    explicit SortedCollection(bool duplicates) : duplicates_(duplicates ? 1 : 0) {}

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // The capacity and growth step as the file stores them.
    std::int16_t Limit() const { return limit_; }
    std::int16_t Delta() const { return delta_; }
    // The stored duplicates byte; any non-zero value allows equal keys.
    std::uint8_t DuplicatesByte() const { return duplicates_; }
    bool Duplicates() const { return duplicates_ != 0; }

    // Where the list reports its own errors.
    void SetErrorHandler(ListErrorHandler handler) { onError_ = std::move(handler); }

    // Whether one more item fits. When it does not, the list reports the
    // error an insertion would (-2, the count), so that a caller can say so
    // before the user types an item that would be lost.
    bool HasRoom() const {
        if (Count() >= MaxCollectionSize) {
            ReportListError(-2, Count());
            return false;
        }
        return true;
    }

    // nullptr, and the list error -1, for an index outside 0..Count()-1.
    const Item* At(int index) const {
        if (index < 0 || index >= Count()) {
            ReportListError(-1, index);
            return nullptr;
        }
        return items_[static_cast<std::size_t>(index)].get();
    }
    Item* At(int index) {
        return const_cast<Item*>(static_cast<const SortedCollection&>(*this).At(index));
    }

    SearchResult Search(const Key& key) const {
        SearchResult r;
        int lo = 0;
        int hi = Count() - 1;
        while (lo <= hi) {
            const int i = (lo + hi) / 2;
            const int c = Traits::Compare(Traits::KeyOf(*items_[static_cast<std::size_t>(i)]), key);
            if (c < 0) {
                lo = i + 1;
            } else {
                hi = i - 1;
                if (c == 0) {
                    r.Found = true;
                    if (!Duplicates()) {
                        lo = i;
                    }
                }
            }
        }
        r.Position = lo;
        return r;
    }

    // Sorted insertion. An item whose key is already there is discarded when
    // the list takes no duplicates; so is an item for a full list.
    InsertResult Insert(std::unique_ptr<Item> item) {
        const SearchResult r = Search(Traits::KeyOf(*item));
        if (r.Found && !Duplicates()) {
            return InsertResult::Duplicate;
        }
        return AtInsert(r.Position, std::move(item)) ? InsertResult::Inserted : InsertResult::Full;
    }

    // Puts back an item that Detach took out: at the first place of its key,
    // as Insert does when equal keys are allowed. It is never refused, not
    // even when the stored duplicates byte is 0 and the key is already there,
    // so an event taken out for editing always comes back; the stored byte
    // stays as it was for the next save.
    void PutBack(std::unique_ptr<Item> item) {
        const Key key = Traits::KeyOf(*item);
        const auto at = std::partition_point(items_.begin(), items_.end(), [&](const auto& p) {
            return Traits::Compare(Traits::KeyOf(*p), key) < 0;
        });
        Grow();
        items_.insert(at, std::move(item));
    }

    // Takes the item out of the list without destroying it.
    std::unique_ptr<Item> Detach(const Item* item) {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (it->get() == item) {
                auto owned = std::move(*it);
                items_.erase(it);
                return owned;
            }
        }
        return nullptr;
    }

    // Removes and destroys the item at an index.
    void AtFree(int index) {
        if (index < 0 || index >= Count()) {
            ReportListError(-1, index);
            return;
        }
        items_.erase(items_.begin() + index);
    }

    void FreeAll() { items_.clear(); }

    // Removes and destroys every item for which `pred` is true, looking at
    // each item once, in order; the others keep their order. Returns how many
    // were removed.
    template <class Pred>
    int FreeIf(Pred&& pred) {
        const auto removed = std::erase_if(items_, [&](const std::unique_ptr<Item>& p) {
            return pred(static_cast<const Item&>(*p));
        });
        return static_cast<int>(removed);
    }

    template <class F>
    void ForEach(F&& f) const {
        for (const auto& p : items_) {
            f(*p);
        }
    }

    // For the file reader: the stored state, then the items in stored order.
    // The capacity is at least the count and at most MaxCollectionSize; a
    // reader that keeps only some of the items reserves nothing.
    void SetStoredState(int count, std::int16_t limit, std::int16_t delta, std::uint8_t duplicates,
                        bool reserveAll = true) {
        int l = limit < count ? count : limit;
        limit_ = static_cast<std::int16_t>(l > MaxCollectionSize ? MaxCollectionSize : l);
        delta_ = delta;
        duplicates_ = duplicates;
        if (reserveAll) {
            items_.reserve(static_cast<std::size_t>(count));
        }
    }
    void SetDuplicatesByte(std::uint8_t duplicates) { duplicates_ = duplicates; }
    bool Append(std::unique_ptr<Item> item) { return AtInsert(Count(), std::move(item)); }

private:
    void ReportListError(int code, int info) const {
        if (onError_) {
            onError_(code, info);
        }
    }

    bool AtInsert(int position, std::unique_ptr<Item> item) {
        if (Count() >= MaxCollectionSize) {
            ReportListError(-2, Count());
            return false;
        }
        Grow();
        items_.insert(items_.begin() + position, std::move(item));
        return true;
    }

    // Makes room for one more item as the stored growth step says.
    void Grow() {
        if (Count() >= limit_) {
            // A stored growth step of 0 or less would never make room.
            const int step = delta_ > 0 ? delta_ : 1;
            const int grown = limit_ + step;
            limit_ =
                static_cast<std::int16_t>(grown > MaxCollectionSize ? MaxCollectionSize : grown);
        }
    }

    std::vector<std::unique_ptr<Item>> items_;
    std::int16_t limit_ = 100;
    std::int16_t delta_ = 10;
    std::uint8_t duplicates_ = 0;
    ListErrorHandler onError_;
};

struct TerminTraits {
    using Key = std::int16_t;
    static Key KeyOf(const TTermin& t) { return t.Key(); }
    static int Compare(Key a, Key b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

struct ToDoTraits {
    using Key = std::string_view;
    static Key KeyOf(const std::string& s) { return s; }
    // Byte by byte as unsigned codes; the shorter text first when one begins the other.
    static int Compare(Key a, Key b);
};

// Events sorted by month and day; equal keys are allowed, the newest first.
class TTerminListe : public SortedCollection<TTermin, TerminTraits> {
public:
    TTerminListe() : SortedCollection(true) {}
};

// To-do texts (Windows-1252, without terminator) sorted by byte value.
class TToDoListe : public SortedCollection<std::string, ToDoTraits> {
public:
    TToDoListe() : SortedCollection(false) {}
};

}  // namespace novek
