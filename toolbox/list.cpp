// The list unit: doubly linked lists of heap copies of records.
#include "toolbox/list.h"

#include <new>

#include "machine/dos.h"
#include "toolbox/conversion.h"
#include "toolbox/screen.h"
#include "toolbox/window.h"

namespace toolbox {

namespace {

// Builds the node in memory from dos::getMem. Only the new node's older link is set here; the
// caller must point the older node's newer link at it.
ListNode* newNode(ListNode* older, std::uint16_t size, std::int32_t index, void* data) {
  void* block = dos::getMem(sizeof(ListNode));
  return new (block) ListNode{older, nullptr, size, index, data};
}

}  // namespace

void RecordList::initList() {
  isEmpty = true;
  head = tail = cursor = nullptr;
  order = "FIFO";
  count = 0;
}

void RecordList::freeElement(void* stored, std::uint16_t size) { dos::freeMem(stored, size); }

void RecordList::freeNode(ListNode* node) {
  node->~ListNode();
  dos::freeMem(node, sizeof(ListNode));
}

// count and List_pos become 1 before the heap check, so they are already set when fatalError runs.
void RecordList::Init_Liste(std::uint16_t size, void* stored) {
  count = 1;
  List_pos = 1;
  if (dos::maxAvail() < kFirstNodeMinFree) {
    if (stored != nullptr) freeElement(stored, size);  // the entry that finds no node
    fatalError("Achtung: Init_Liste ;zuwenig Speicher", kToolboxErrorCode);
  }
  // The first node is head and tail at once, with index 1 and no neighbours.
  head = tail = newNode(nullptr, size, 1, stored);
  // The first entry is the current one, as every later entry is when added.
  cursor = head;
}

void RecordList::Eintrag_Anhaengen() {
  std::uint16_t size = 0;
  void* stored = nullptr;
  // storeElement copies the record before the heap check, so a failed append must free that block
  // itself.
  storeElement(size, stored);
  if (isEmpty) {
    Init_Liste(size, stored);
    isEmpty = false;
    return;
  }
  const std::size_t available = dos::maxAvail();
  if (available < kNextNodeMinFree) {
    showMessage(toShortString(
        "Achtung: Eintrag_Anhaengen zuwenig Speicher ;List_pos: " + intToText(count + 1) + " ;" +
        intToText(static_cast<std::int32_t>(available)) + " frei ;" + intToText(kNextNodeMinFree) +
        cp(" benötigt") + "CENTERED"));
    if (stored != nullptr) freeElement(stored, size);  // the entry that finds no node
    disposeList();
    dos::halt(kToolboxErrorCode);
  }
  // Example: with count 3, the new node gets index 4 and becomes tail, cursor and List_pos.
  ++count;
  List_pos = count;
  ListNode* node = newNode(tail, size, count, stored);
  // Link from the old tail before tail moves, or the chain from head would end one node short.
  tail->newer = node;
  tail = cursor = node;
}

void RecordList::takeLast() {
  if (isEmpty || tail == nullptr) return;
  ListNode* removed = tail;
  // The record is loaded before its block is freed. count is left as it was.
  loadElement(removed->data);
  if (removed->data != nullptr) freeElement(removed->data, removed->size);
  if (removed->older != nullptr) {
    tail = removed->older;
    tail->newer = nullptr;
  } else {
    isEmpty = true;
    head = tail = nullptr;
  }
  // The cursor follows a removed last entry to the new tail, or to null when the list empties.
  if (cursor == removed) cursor = tail;
  freeNode(removed);
}

void RecordList::goToStart() {
  if (isEmpty) return;
  cursor = isFifo() ? head : tail;
  if (cursor->data != nullptr) {
    loadElement(cursor->data);
  } else {
    showMessage(cp("Listenanfang hat keinen gültigen Wert!"));
  }
  List_pos = cursor->index;
}

bool RecordList::stepForward() {
  if (cursor == nullptr) return false;
  // In any order other than FIFO, forward walks toward older entries. At the end the cursor stays
  // put, and only that order sets List_pos to -1.
  ListNode* next = isFifo() ? cursor->newer : cursor->older;
  if (next == nullptr) {
    if (!isFifo()) List_pos = -1;
    return false;
  }
  cursor = next;
  loadElement(cursor->data);
  List_pos = cursor->index;
  return true;
}

bool RecordList::stepBack() {
  if (cursor == nullptr) return false;
  ListNode* previous = isFifo() ? cursor->older : cursor->newer;
  if (previous == nullptr) {
    if (!isFifo()) List_pos = -1;
    return false;
  }
  cursor = previous;
  loadElement(cursor->data);
  List_pos = cursor->index;
  return true;
}

bool RecordList::seekEntry(std::int32_t n) {
  bool result = false;
  // Starts from the nearer end; e.g. count 10, n 3: 7 > 5, so two steps from head. With n 6: 4 is
  // not above 5, so four steps back from tail.
  if (count - n > count / 2) {
    // In the first half: from the head.
    cursor = head;
    for (std::int32_t step = 1; step <= n - 1 && cursor != nullptr; ++step) {
      cursor = cursor->newer;
      if (cursor == nullptr) showMessage("Liste: " + intToText(n) + " noch nicht belegt");
    }
  } else {
    cursor = tail;
    for (std::int32_t step = 1; step <= count - n && cursor != nullptr; ++step) {
      cursor = cursor->older;
    }
  }
  // The cursor has moved even when the result is false. Only an index match loads the entry.
  if (cursor != nullptr) {
    if (cursor->index == n) {
      loadElement(cursor->data);
      List_pos = n;
      result = true;
    }
  } else {
    showMessage("Eintrag: " + intToText(n) + " nicht gefunden");
  }
  return result;
}

void RecordList::disposeList() {
  if (isEmpty) return;
  // goToStart loads the oldest entry into the current record. The walk then follows the newer
  // links from head, freeing each block through freeElement before its node.
  order = "FIFO";
  goToStart();
  ListNode* node = head;
  while (node != nullptr) {
    ListNode* next = node->newer;
    if (node->data != nullptr) freeElement(node->data, node->size);
    freeNode(node);
    node = next;
  }
  head = tail = cursor = nullptr;
  isEmpty = true;
}

}  // namespace toolbox
