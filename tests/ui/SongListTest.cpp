/*
 * Checks the index arithmetic on the combined song list, in which demo, user and USB songs follow
 * each other, and the record of the current song. The first two tests pass the category sizes with
 * each call; the last one works on shared state, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/FrontCalls.h"
#include "ui/SongList.h"

namespace {
namespace ui = m52600::ui;

TEST(SongListTest, CategoryJumps) {
  const ui::SongListCounts three{3, 2, 2};  // demo 0-2, user 3-4, USB 5-6
  // Backward from inside a category goes to its first song (4 gives 3); from that first song it
  // goes to the previous category (3 gives 0, and 0 wraps to 5).
  struct Case {
    ui::SongListCounts counts;
    int index, direction, result;
  } cases[] = {
      {three, 0, 1, 3},  {three, 2, 1, 3},  {three, 3, 1, 5},  {three, 5, 1, 0},  {three, 6, 1, 0},
      {three, 0, -1, 5}, {three, 2, -1, 0}, {three, 4, -1, 3}, {three, 5, -1, 3}, {three, 3, -1, 0},
      // Categories without songs are passed over; the last one wraps to the first song.
      {{2, 0, 0}, 0, 1, 0}, {{2, 0, 3}, 0, 1, 2}, {{2, 3, 0}, 3, 1, 0}, {{0, 3, 0}, 0, 1, 0},
      {{0, 0, 0}, 0, 1, -1}, {{0, 0, 0}, 0, -1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::categoryJump(c.index, c.direction, c.counts), c.result)
        << c.counts.demo << "/" << c.counts.user << "/" << c.counts.usb << " from " << c.index << " by "
        << c.direction;
}

TEST(SongListTest, SongNumbersByCategory) {
  const ui::SongListCounts counts{3, 2, 2};
  struct Case {
    int index;
    bool audio;
    int number, kind;
  } cases[] = {{0, false, 1, 0}, {2, false, 3, 0}, {3, false, 1, 1}, {4, false, 2, 1},
               {5, false, 1, 2}, {6, true, 2, 3}};
  // Numbers restart at 1 in each category: index 6 is 6 - 3 - 2 + 1 = 2. Audio turns kind 2 into
  // 3, yet the category stays USB.
  for (const Case& c : cases) {
    const ui::SongNumber n = ui::songNumberOf(c.index, c.audio, counts);
    EXPECT_EQ(n.number, c.number) << c.index;
    EXPECT_EQ(n.kind, c.kind) << c.index;
    EXPECT_EQ(ui::categoryOf(c.index, counts), c.kind == 0 ? ui::SongCategory_Demo
                                                           : c.kind == 1 ? ui::SongCategory_User
                                                                         : ui::SongCategory_Usb);
  }
}

TEST(SongListTest, TheCurrentNameIsACopyThatForgettingClears) {
  std::string name = "USER001";
  ui::setCurrentSong(4, name);
  name = "overwritten";  // the song sequencer's string changes with its next selection
  EXPECT_EQ(ui::currentSongName(), "USER001");
  EXPECT_EQ(ui::currentSongIndex(), 4);
  ui::pageFunctions().forgetCurrentSong();
  EXPECT_EQ(ui::currentSongIndex(), -1);
  EXPECT_EQ(ui::currentSongName(), "");
  // The index -3 reads back as -1, and the name given with it is dropped.
  ui::setCurrentSong(-3, "none");
  EXPECT_EQ(ui::currentSongIndex(), -1);
  EXPECT_EQ(ui::currentSongName(), "");
}

}  // namespace
