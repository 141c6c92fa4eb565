#include "platform/dos_memory.h"

#include <gtest/gtest.h>

namespace kvt8::platform {
namespace {

TEST(DosMemory, HandsOutWhatIsFreeAndTakesItBack) {
  DosMemory memory(0x900);
  DosBlock index = memory.Allocate(0x800);
  ASSERT_TRUE(index);
  EXPECT_EQ(index.Bytes(), 32768u);
  index.data[32767] = 1;  // the whole block is usable
  EXPECT_EQ(memory.FreeParagraphs(), 0x100u);

  EXPECT_FALSE(memory.Allocate(0x101));  // more than is left
  DosBlock rest = memory.Allocate(0x100);
  EXPECT_TRUE(rest);
  EXPECT_EQ(memory.BlocksInUse(), 2);

  memory.Free(index);
  memory.Free(rest);
  memory.Free(DosBlock{});  // an empty block is ignored
  EXPECT_EQ(memory.FreeParagraphs(), 0x900u);
  EXPECT_EQ(memory.BlocksInUse(), 0);
}

TEST(DosMemory, ARequestForNothingGetsNoBlock) {
  DosMemory memory;
  EXPECT_FALSE(memory.Allocate(0));
  EXPECT_EQ(memory.BlocksInUse(), 0);
}

}  // namespace
}  // namespace kvt8::platform
