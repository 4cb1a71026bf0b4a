// The chained hash table shared by the identifier and string-constant
// tables: a bucket array whose chains are kept ordered (ascending length,
// equal lengths by descending bytes), grown through a fixed list of prime
// sizes when the count passes twice the bucket count. Records are permanent;
// the table only links them.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>

#include "jix_export.h"

namespace jix {

// The first size of the system's prime list that exceeds n; n itself when n
// is already the largest.
int32_t hash_table_next_size(int32_t n);

// The name hash: h = 2h + T[c] over the bytes, unsigned 32-bit. T has 128
// entries; a byte of 128 or more hashes as its low seven bits (c & 0x7F).
uint32_t ident_text_hash(const char *text, size_t len);

struct HashTableStats {
  int32_t buckets = 0;
  int32_t count = 0;
  int32_t threshold = 0;
};

// Traits gives: Record, next(Record&) -> Record*&, text(const Record&),
// length(const Record&).
template <class Traits> class ChainedTable {
 public:
  using Record = typename Traits::Record;

  ChainedTable(const char *purpose, const char *old_purpose) : purpose_(purpose), old_purpose_(old_purpose) {}

  bool exists() const { return buckets_ != nullptr; }

  // Makes the bucket array; a failure ends the process (MSG_EXIT).
  void create(int32_t size) {
    buckets_ = new_buckets(size, MSG_EXIT);
    if (!buckets_) return;
    nbuckets_ = size;
    threshold_ = 2 * size;
  }

  // The link where text belongs in its chain: *link is the record when it is
  // there, else the record to insert in front of.
  Record **find_link(const char *text, int32_t len) const {
    return walk(&buckets_[ident_text_hash(text, static_cast<size_t>(len)) % static_cast<uint32_t>(nbuckets_)], text,
                len);
  }

  static bool matches(const Record *r, const char *text, int32_t len) {
    return r && Traits::length(*r) == len && std::memcmp(Traits::text(*r), text, static_cast<size_t>(len)) == 0;
  }

  // Links a new record in at link (from find_link) and grows when needed.
  void insert(Record **link, Record *rec) {
    Traits::next(*rec) = *link;
    *link = rec;
    if (++count_ > threshold_) grow();
  }

  HashTableStats stats() const { return {nbuckets_, count_, threshold_}; }
  Record **buckets() const { return buckets_; }

  // Calls f(bucket, first record of its chain) for every bucket in order.
  template <class F> void visit_chains(F f) const {
    for (int32_t b = 0; b < nbuckets_; b++) f(b, buckets_[b]);
  }

 private:
  static Record **walk(Record **link, const char *text, int32_t len) {
    while (Record *r = *link) {
      int32_t rl = Traits::length(*r);
      if (rl > len) break;
      if (rl == len && std::memcmp(Traits::text(*r), text, static_cast<size_t>(len)) <= 0) break;
      link = &Traits::next(*r);
    }
    return link;
  }

  Record **new_buckets(int32_t size, int action) {
    size_t bytes = static_cast<size_t>(size) * sizeof(Record *);
    auto **b = static_cast<Record **>(JIX_MemAlloc(bytes, purpose_, action));
    if (b) std::memset(b, 0, bytes);
    return b;
  }

  // A failed allocation keeps the old table; the next insertion tries again.
  void grow() {
    int32_t size = hash_table_next_size(nbuckets_);
    if (size == nbuckets_) {
      threshold_ = INT32_MAX;
      return;
    }
    Record **fresh = new_buckets(size, MSG_RET);
    if (!fresh) return;
    for (int32_t b = 0; b < nbuckets_; b++) {
      Record *r = buckets_[b];
      while (r) {
        Record *next = Traits::next(*r);
        const char *text = Traits::text(*r);
        int32_t len = Traits::length(*r);
        Record **link =
            walk(&fresh[ident_text_hash(text, static_cast<size_t>(len)) % static_cast<uint32_t>(size)], text, len);
        Traits::next(*r) = *link;
        *link = r;
        r = next;
      }
    }
    JIX_MemFreeMSG_INFO(buckets_, old_purpose_);
    buckets_ = fresh;
    nbuckets_ = size;
    threshold_ = 2 * size;
  }

  const char *purpose_;
  const char *old_purpose_;
  Record **buckets_ = nullptr;
  int32_t nbuckets_ = 0;
  int32_t count_ = 0;
  int32_t threshold_ = 0;
};

}  // namespace jix
