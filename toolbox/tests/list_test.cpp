// The record list through a small derived list of integers.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/dos.h"
#include "machine/testing/sim_run.h"
#include "support.h"
#include "toolbox/toolbox.h"

namespace toolbox {
namespace {

using tbtest::runWithKeys;

// Frees its entries when it goes out of scope (the list itself leaves
// that to its owner), so every test ends with nothing left on the heap.
class IntList : public RecordList {
 public:
  ~IntList() override { disposeList(); }

  // The single record the list loads into and stores from; add sets it before each append.
  std::int32_t value = 0;
  // Counts loadElement calls; a list that never held entries must show 0 after disposeList.
  int loads = 0;
  // The later-node test raises it to 10 so a stored copy takes more heap than the four bytes
  // written into it.
  std::uint16_t storeSize = sizeof value;  // heap taken by each stored copy

 protected:
  void loadElement(const void* stored) override {
    ++loads;
    std::memcpy(&value, stored, sizeof value);
  }
  // Takes storeSize bytes from the simulated DOS heap and copies the value's four bytes in; the
  // list keeps the size and pointer it gets back.
  void storeElement(std::uint16_t& size, void*& stored) override {
    size = storeSize;
    stored = dos::getMem(size);
    std::memcpy(stored, &value, sizeof value);
  }
};

void add(IntList& list, std::int32_t value) {
  list.value = value;
  list.Eintrag_Anhaengen();
}

// In the default order goToStart loads the oldest entry; stepping past either end fails and keeps
// the last value and List_pos.
TEST(RecordList, SteppingInFifoOrder) {
  const int code = runWithKeys("", [] {
    IntList list;
    for (int v : {10, 20, 30}) add(list, v);
    EXPECT_EQ(list.count, 3);
    list.goToStart();
    EXPECT_EQ(list.value, 10);
    EXPECT_EQ(list.List_pos, 1);
    EXPECT_FALSE(list.stepBack());
    EXPECT_EQ(list.List_pos, 1);
    EXPECT_TRUE(list.stepForward());
    EXPECT_EQ(list.value, 20);
    EXPECT_TRUE(list.stepForward());
    EXPECT_EQ(list.value, 30);
    EXPECT_FALSE(list.stepForward());
    EXPECT_EQ(list.value, 30);
    EXPECT_EQ(list.List_pos, 3);
    EXPECT_TRUE(list.stepBack());
    EXPECT_EQ(list.value, 20);
    EXPECT_EQ(list.List_pos, 2);
  });
  EXPECT_EQ(code, -1);
}

// With "LIFO" goToStart loads the newest entry at List_pos 3, and a step off either end sets
// List_pos to -1 while the value stays.
TEST(RecordList, TheOtherOrderStartsAtTheNewestAndMarksStepsOffTheEnd) {
  runWithKeys("", [] {
    IntList list;
    for (int v : {10, 20, 30}) add(list, v);
    list.order = "LIFO";
    list.goToStart();
    EXPECT_EQ(list.value, 30);
    EXPECT_EQ(list.List_pos, 3);
    EXPECT_FALSE(list.stepBack());
    EXPECT_EQ(list.List_pos, -1);
    EXPECT_TRUE(list.stepForward());
    EXPECT_EQ(list.value, 20);
    EXPECT_TRUE(list.stepForward());
    EXPECT_EQ(list.value, 10);
    EXPECT_FALSE(list.stepForward());
    EXPECT_EQ(list.List_pos, -1);
    EXPECT_EQ(list.value, 10);
  });
}

TEST(RecordList, SeekEntryInsideAndOutside) {
  const int code = runWithKeys("", [] {
    IntList list;
    for (int v = 1; v <= 10; ++v) add(list, v * 100);
    for (int n = 1; n <= 10; ++n) {
      EXPECT_TRUE(list.seekEntry(n)) << n;
      EXPECT_EQ(list.value, n * 100) << n;
      EXPECT_EQ(list.List_pos, n) << n;
    }
    // A failed seek keeps value and List_pos but leaves the cursor at the head for 0 and at the
    // tail for 11.
    list.seekEntry(4);
    EXPECT_FALSE(list.seekEntry(0));
    EXPECT_EQ(list.value, 400);
    EXPECT_EQ(list.List_pos, 4);
    EXPECT_EQ(list.cursor, list.head);
    EXPECT_FALSE(list.seekEntry(11));
    EXPECT_EQ(list.value, 400);
    EXPECT_EQ(list.List_pos, 4);
    EXPECT_EQ(list.cursor, list.tail);
  });
  EXPECT_EQ(code, -1);  // silently
}

TEST(RecordList, SeekEntryWalksFromTheNearerEnd) {
  // After takeLast the numbers run to 5 while count stays 10: entries up to
  // 4 are reached from the head, 5 from the tail, which runs off the list.
  const int code = runWithKeys("snap:seek Enter", [] {
    IntList list;
    for (int v = 1; v <= 10; ++v) add(list, v);
    for (int i = 0; i < 5; ++i) list.takeLast();
    EXPECT_EQ(list.count, 10);
    EXPECT_TRUE(list.seekEntry(4));
    EXPECT_EQ(list.value, 4);
    // Entry 5 is sought from the tail and not found; the message waits for the Enter in the key
    // script.
    EXPECT_FALSE(list.seekEntry(5));
  });
  EXPECT_EQ(code, -1);
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "seek");
  // Snapshot rows are counted from 0, so index 10 is screen row 11.
  EXPECT_NE(snap.text.at(10).find("Eintrag: 5 nicht gefunden"), std::string::npos);
}

// takeLast loads the entry it removes, newest first; once the list is empty, numbering starts at 1
// again.
TEST(RecordList, TakeLastEmptiesAndNumberingStartsAgain) {
  runWithKeys("", [] {
    IntList list;
    add(list, 1);  // A
    add(list, 2);  // B
    list.takeLast();
    EXPECT_EQ(list.value, 2);
    list.takeLast();
    EXPECT_EQ(list.value, 1);
    EXPECT_TRUE(list.isEmpty);
    EXPECT_EQ(list.head, nullptr);
    add(list, 3);  // C
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.tail->index, 1);
    // The run starts with 100000 bytes of heap; one entry takes its 4-byte copy and one ListNode.
    EXPECT_EQ(dos::maxAvail(), 100000u - 4 - sizeof(ListNode));
  });
}

TEST(RecordList, DisposeFreesEverythingAndLeavesTheFirstEntryLoaded) {
  runWithKeys("", [] {
    IntList never;
    never.order = "LIFO";
    // On a list that never held entries disposeList does nothing: the order stays "LIFO" and
    // nothing is loaded.
    never.disposeList();
    EXPECT_EQ(never.order, "LIFO");  // nothing done
    EXPECT_EQ(never.loads, 0);

    IntList list;
    for (int v : {7, 8, 9}) add(list, v);
    list.order = "LIFO";
    // Disposing resets the order to "FIFO", leaves 7, the first entry, loaded and gives the whole
    // heap back.
    list.disposeList();
    EXPECT_TRUE(list.isEmpty);
    EXPECT_EQ(list.order, "FIFO");
    EXPECT_EQ(list.value, 7);
    EXPECT_EQ(dos::maxAvail(), 100000u);
  });
}

TEST(RecordList, TooLittleHeapForTheFirstNodeIsFatal) {
  // The third argument sets the heap to 57 bytes.
  const int code = runWithKeys(
      "snap:heap Enter",
      [] {
        IntList list;
        add(list, 1);  // 57 - 4 = 53 bytes left for the node: too few
      },
      57);
  EXPECT_EQ(code, 255);
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "heap");
  EXPECT_NE(snap.text.at(9).find("Achtung: Init_Liste"), std::string::npos);
  EXPECT_NE(snap.text.at(10).find("zuwenig Speicher"), std::string::npos);
  EXPECT_NE(snap.text.at(12).find("Fehler: 255"), std::string::npos);
}

TEST(RecordList, TooLittleHeapForALaterNodeEndsTheProgram) {
  // The first entry takes 4 bytes and its node; the second entry's copy of
  // 10 bytes leaves fewer than the 18 a node needs.
  const std::size_t heap = kFirstNodeMinFree + 4;
  // Heap left after the first entry and its node and the second entry's 10-byte copy; the assert
  // makes sure the setup really starts below the minimum.
  const std::size_t left = heap - 4 - sizeof(ListNode) - 10;
  ASSERT_LT(left, kNextNodeMinFree);
  const int code = runWithKeys(
      "snap:heap Enter",
      [] {
        IntList list;
        add(list, 1);
        list.storeSize = 10;
        add(list, 2);
        // Reached only if the failed append returned instead of ending the run with 255.
        ADD_FAILURE() << "the program went on";
      },
      heap);
  EXPECT_EQ(code, 255);
  const simtest::Snapshot snap = simtest::readSnapshot(tbtest::snapDir(), "heap");
  // Four centred lines: rows 10 to 13.
  EXPECT_NE(snap.text.at(9).find("Achtung: Eintrag_Anhaengen zuwenig Speicher"), std::string::npos);
  EXPECT_NE(snap.text.at(10).find("List_pos: 2"), std::string::npos);
  EXPECT_NE(snap.text.at(11).find(std::to_string(left) + " frei"), std::string::npos);
  EXPECT_NE(snap.text.at(12).find("18 benötigt"), std::string::npos);
}

}  // namespace
}  // namespace toolbox
