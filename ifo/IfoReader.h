// The reading conventions of the information-file table readers, in one place.
//
// Table readers reach the file only through this class: an absolute seek, then
// reads of an exact size. A seek that fails and a read that delivers fewer bytes
// than asked throw InvalidDVDIfoSizeException at once.
//
// Read budget. Offsets in a hostile file can make readers read the same bytes
// again and again (every program chain search pointer may name one chain with
// 196,605 commands: billions of reads from a 2 MB file), so a parse is bounded by
// the file's own length. Each seek costs kCallCost units, each read its byte
// count plus kCallCost, and a parse may spend at most
//   kReadBudgetFactor x file length + kReadBudgetSlack
// units, where the length counts up to kLargestLength: a sparse file can be
// gigabytes long for the price of a few sectors on disk, and a table that
// claims gigabytes would then be read at the attacker's pace. Real information
// files are well under a megabyte (their largest tables, the VOBU address
// maps, a few hundred kilobytes), so the bound refuses none of them. The call
// that would go past the budget is not made; it throws
// InvalidDVDIfoSizeException instead. A well-formed file reads each byte about
// once, so the bound leaves room for chains that several pointers share. The
// tables keep a copy of what was read plus a fixed overhead per entry, so the
// memory of a parse is bounded by the budget as well (the hostile file above:
// 2.1 MB, stops after 6.8 MB read with a 7.6 MB heap peak).
//
// Bulk tables. The entries of the VOBU address maps and the cell address
// tables are read in one call each (ReadItems): a map of a long title has
// hundreds of thousands of 4-byte entries, and one call per entry would cost
// a call into the source per entry and 1.5 units per byte. A table that runs
// past the end of the file is refused before anything is allocated or read,
// and one that the budget cannot pay is refused before the call, so a count
// field cannot make the reader allocate more than the file and its budget hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ifo/IfoException.h"

class DVDFileImpl;

class IfoReader {
 public:
  static constexpr std::int64_t kReadBudgetFactor = 4;
  static constexpr std::int64_t kReadBudgetSlack = 64 * 1024;
  static constexpr std::int64_t kCallCost = 2;
  static constexpr std::int64_t kLargestLength = 4 * 1024 * 1024;

  // Reads from `file`, which must be open; the budget comes from its length (at most kLargestLength).
  explicit IfoReader(DVDFileImpl& file);

  // Moves to the absolute byte position `position`.
  void Seek(std::uint64_t position);
  // Reads exactly `count` (> 0) bytes into `buffer`, from where the last read or seek ended.
  void Read(void* buffer, std::int32_t count);
  // Reads one fixed-size table item (a struct of byte arrays) as it stands in the file.
  template <typename Item>
  void ReadItem(Item& item) {
    Read(&item, static_cast<std::int32_t>(sizeof(Item)));
  }
  // Reads `count` fixed-size items that follow each other in the file into
  // `items` (replacing what it held) in one read of count x sizeof(Item) bytes,
  // charged as one read. Throws the size exception, with `items` empty, when
  // they run past the end of the file (Short) or past the budget (Budget).
  template <typename Item>
  void ReadItems(std::vector<Item>& items, std::uint64_t count) {
    items.clear();
    if (count == 0) return;
    const std::int32_t bytes = BulkLength(count, sizeof(Item));
    items.resize(static_cast<std::size_t>(count));
    Read(items.data(), bytes);
  }

  std::int64_t budget() const { return budget_; }
  std::int64_t spent() const { return spent_; }
  std::int64_t readCalls() const { return readCalls_; }
  std::int64_t bytesRead() const { return bytesRead_; }
  std::int64_t seeks() const { return seeks_; }

 private:
  void Charge(std::int64_t cost);
  // The length of `count` items of `size` bytes from the current position,
  // checked against the end of the file and against the budget.
  std::int32_t BulkLength(std::uint64_t count, std::size_t size) const;

  DVDFileImpl& file_;
  std::int64_t budget_;
  std::int64_t spent_ = 0;
  std::int64_t readCalls_ = 0;
  std::int64_t bytesRead_ = 0;
  std::int64_t seeks_ = 0;
  std::int64_t position_ = 0;  // where the next read starts
};
