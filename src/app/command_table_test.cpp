/*
 * Checks find_command against names that must or must not resolve. Also checks the table itself:
 * its size, the length of each name, that each name looks up its own entry, and that no handler is
 * null.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// One probe: the name looked up and whether the table should take it.
struct MatchCase {
  std::string_view name;
  bool taken;
};

class CommandMatching : public testing::TestWithParam<MatchCase> {};

TEST_P(CommandMatching, TakesExactlyTheTableNames) {
  const auto& c = GetParam();
  const CommandEntry* entry = find_command(c.name);
  EXPECT_EQ(entry != nullptr, c.taken) << c.name;
  // The entry found must carry exactly the probed name, so a lookup cannot answer with a different
  // command.
  if (entry) {
    EXPECT_EQ(entry->name, c.name);
  }
}

// The misses reach each stage. At 9 and 24 bytes the length gate stops them. At 13 and 21 bytes
// they pass the gate but match no entry. The rest differ by case, a trailing blank or other
// characters, and fail the byte comparison.
INSTANTIATE_TEST_SUITE_P(
    Names, CommandMatching,
    testing::Values(MatchCase{"create_dir", true},                // 10 bytes, the shortest
                    MatchCase{"start_transfer_receiver", true},   // 23 bytes, the longest
                    MatchCase{"stop_transfer_receiver", true},    //
                    MatchCase{"ffmpeg_clip_v2", true},            //
                    MatchCase{"path_exis", false},                // 9 bytes
                    MatchCase{"start_transfer_receiverX", false}, // 24 bytes
                    MatchCase{"abcdefghijklm", false},            // 13 bytes: no command has it
                    MatchCase{"abcdefghijklmnopqrstu", false},    // 21 bytes
                    MatchCase{"create_dir ", false},              // trailing blank
                    MatchCase{"Create_dir", false},               // case matters
                    MatchCase{"PATH_EXISTS", false},              //
                    MatchCase{"plugin:path|exists", false},       //
                    MatchCase{"", false}));

TEST(CommandTable, HasTwentySixDistinctNamesWithinTheLengthGate) {
  const auto table = command_table();
  ASSERT_EQ(table.size(), 26u);
  for (const auto& entry : table) {
    EXPECT_GE(entry.name.size(), 10u);
    EXPECT_LE(entry.name.size(), 23u);
    // This keeps the 13- and 21-byte probes above at lengths that no command has.
    EXPECT_NE(entry.name.size(), 13u);
    EXPECT_NE(entry.name.size(), 21u);
    // Lookup returns the first match, so a duplicate name would resolve to the earlier entry and
    // fail here.
    EXPECT_EQ(find_command(entry.name), &entry);
    EXPECT_NE(entry.handler, nullptr);
  }
}

}  // namespace
}  // namespace kestrova
