// The list unit: a doubly linked list of heap copies of one kind of record.
//
// The list does not know the record. A derived type holds the current
// record and supplies loadElement (copy a stored block into the current
// record) and storeElement (copy the current record into a new heap block).
// Nodes and blocks are taken from the program's heap budget (dos::getMem).
#pragma once

#include <cstdint>

#include "toolbox/types.h"

namespace toolbox {

struct ListNode {
  ListNode* older = nullptr;  // the entry added before this one
  ListNode* newer = nullptr;  // the entry added after this one
  std::uint16_t size = 0;     // size of the stored block
  std::int32_t index = 0;     // number of this entry, from 1
  void* data = nullptr;       // the stored block
};

// Free heap needed for the first node and for each later one.
constexpr std::size_t kFirstNodeMinFree = 54;
constexpr std::size_t kNextNodeMinFree = 18;

class RecordList {
 public:
  RecordList() { initList(); }
  // Nothing is freed at destruction (the blocks belong to the machine's
  // heap, which ends with the program); disposeList frees explicitly.
  virtual ~RecordList() = default;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;

  // Empties the list without freeing (the constructor's work).
  void initList();
  // Adds a copy of the current record as the new last entry. Too little
  // heap for the node ends the program with exit code 255 after a message.
  void Eintrag_Anhaengen();
  // Loads the last entry into the current record and removes it.
  void takeLast();
  // Makes the first entry in the list's order current and loads it.
  void goToStart();
  // Next / previous entry in the list's order; false at the end / start.
  bool stepForward();
  bool stepBack();
  // Makes entry n current and loads it (walks from the nearer end).
  bool seekEntry(std::int32_t n);
  // Frees all entries; the list is empty and reusable.
  void disposeList();

  bool isEmpty = true;
  ListNode* head = nullptr;    // oldest entry
  ListNode* tail = nullptr;    // newest entry
  ListNode* cursor = nullptr;  // current entry
  std::int32_t List_pos = 0;   // number of the current entry, -1 after stepping off
  std::int32_t count = 0;      // number of the last entry added
  ShortString order = "FIFO";  // "FIFO": starts at the oldest; else at the newest

 protected:
  virtual void loadElement(const void* stored) = 0;
  virtual void storeElement(std::uint16_t& size, void*& stored) = 0;
  // Frees a stored block; types whose record is not plain bytes destroy it
  // first.
  virtual void freeElement(void* stored, std::uint16_t size);

 private:
  void Init_Liste(std::uint16_t size, void* stored);
  bool isFifo() const { return order == "FIFO"; }
  void freeNode(ListNode* node);
};

}  // namespace toolbox
