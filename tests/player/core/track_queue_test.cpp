/*
 * Checks the track queue, the line of text that names a track's positions in it, and the random
 * draw of the next track, on plain objects without a player or a drive. Positions found by a
 * search count from 1 while At counts from 0, and a track of 0 stands for none. A queue remembers
 * how far playing has got and where the last search ended, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/core/queue_text.h"
#include "player/core/random_track.h"
#include "player/core/track_queue.h"

namespace {

// A BYTE index is enough because a queue holds at most 255 entries: k reaches 255 and the loop
// ends before it could wrap.
std::vector<int> Entries(const TTrackQueue& queue) {
    std::vector<int> tracks;
    for (BYTE k = 0; k < queue.Count(); ++k) tracks.push_back(queue.At(k));
    return tracks;
}

// The buffer starts as "unchanged" so that a call that writes nothing can be told from one that
// writes an empty text.
std::string Text(TTrackQueue& queue, BYTE track) {
    char line[86] = "unchanged";
    QueueText(queue, track, line, sizeof line);
    return line;
}

// Track 5 queued at the given positions, other tracks filling the rest.
struct TextCase {
    // Counted from 1 and ascending, as the last one sets the length of the queue.
    std::vector<int> positions;
    std::string text;
};

TEST(QueueText, NamesTheFirstTenPositions) {
    const std::vector<TextCase> cases = {
        {{3}, " 05: number 3 in queue"},
        {{2, 6}, " 05: number 2 and 6 in queue"},
        {{2, 6, 9}, " 05: number 2, 6 and 9 in queue"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, " 05: number 1, 2, 3, 4, 5, 6, 7, 8, 9 and 10 in queue"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, " 05: number 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, (...) in queue"},
        {{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 200},
         " 05: number 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, (...) in queue"},
    };
    for (const auto& c : cases) {
        TTrackQueue queue;
        for (int position = 1; position <= c.positions.back(); ++position) {
            bool five = std::find(c.positions.begin(), c.positions.end(), position) != c.positions.end();
            queue.Append(five ? 5 : 1);
        }
        std::string text = Text(queue, 5);
        EXPECT_EQ(text, c.text) << c.positions.size() << " positions";
        EXPECT_LT(text.size(), 86u);
    }
}

// A line too narrow for the text names fewer positions, cut as for more
// than ten, down to the first alone; a text that fits is left whole.
TEST(QueueText, ALineTooNarrowNamesFewerPositions) {
    struct FitCase {
        size_t width;  // characters the line takes
        std::string text;
    };
    // With all four positions the text has 42 characters, with three and the "(...)" 41, with two
    // 36 and with one 31. So widths 40 and 36 both give two positions, 35 gives one, and 5 gives
    // one as well, although 31 characters do not fit there.
    const std::vector<FitCase> cases = {
        {80, " 05: number 101, 102, 103 and 104 in queue"},
        {40, " 05: number 101, 102, (...) in queue"},
        {36, " 05: number 101, 102, (...) in queue"},
        {35, " 05: number 101, (...) in queue"},
        {5, " 05: number 101, (...) in queue"},
    };
    TTrackQueue queue;
    for (int position = 1; position <= 104; ++position) queue.Append(position > 100 ? 5 : 1);
    for (const auto& c : cases) {
        char line[86] = "";
        QueueText(queue, 5, line, sizeof line, [&](const char* text) { return std::string(text).size() <= c.width; });
        EXPECT_EQ(std::string(line), c.text) << c.width << " characters";
    }
}

TEST(QueueText, ATrackNotQueuedLeavesTheLineAlone) {
    TTrackQueue queue;
    queue.Append(3);
    EXPECT_EQ(Text(queue, 4), "unchanged");
}

TEST(TrackQueue, RemoveDropsOnlyTheFirstOccurrence) {
    TTrackQueue queue;
    for (int track : {7, 2, 7, 7}) queue.Append(static_cast<BYTE>(track));
    queue.Remove(7);
    EXPECT_EQ(Entries(queue), (std::vector<int>{2, 7, 7}));
    queue.Remove(9);  // not queued: nothing
    EXPECT_EQ(Entries(queue), (std::vector<int>{2, 7, 7}));
    // What is left is 2, 7, 7: the search for 7 starts afresh and finds position 2, goes on to 3,
    // then gives 0 for no more.
    EXPECT_EQ(queue.IndexOf(7), 2);
    EXPECT_EQ(queue.NextIndexOf(7), 3);
    EXPECT_EQ(queue.NextIndexOf(7), 0);
    EXPECT_EQ(queue.NextIndexOf(2), 0) << "the last search did not end on 2";
}

TEST(TrackQueue, TakeNextRewindAndAFullQueue) {
    TTrackQueue queue;
    EXPECT_EQ(queue.TakeNext(), 0);
    for (unsigned i = 0; i < TTrackQueue::Capacity; ++i) ASSERT_TRUE(queue.Append(static_cast<BYTE>(1 + i % 20)));
    EXPECT_FALSE(queue.Append(99)) << "the 256th entry is refused";
    EXPECT_EQ(queue.Count(), 255);
    // 254 % 20 is 14, so the last entry is track 15.
    EXPECT_EQ(queue.At(254), 1 + 254 % 20);
    EXPECT_EQ(queue.TakeNext(), 1);
    EXPECT_EQ(queue.TakeNext(), 2);
    queue.Rewind();
    EXPECT_EQ(queue.TakeNext(), 1);
    queue.Init();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.TakeNext(), 0);
}

// The cursor must never rest on a freed entry: it steps back, and the next
// TakeNext yields the removed entry's successor.
TEST(TrackQueue, RemovingTheEntryUnderThePlayCursor) {
    TTrackQueue queue;
    for (int track : {4, 6, 8}) queue.Append(static_cast<BYTE>(track));
    EXPECT_EQ(queue.TakeNext(), 4);
    EXPECT_EQ(queue.TakeNext(), 6);
    queue.Remove(6);
    EXPECT_EQ(queue.TakeNext(), 8);
    EXPECT_EQ(queue.TakeNext(), 0);
    // The cursor steps back onto 4, so 9 comes next; had it stayed, 9 would have slipped in under
    // it and been missed.
    queue.Remove(8);  // the cursor's entry again, now the last
    queue.Append(9);
    EXPECT_EQ(queue.TakeNext(), 9);
}

// Passing an unplayable track: its entries are passed over, and a queue of
// nothing else ends instead of starting over without end.
TEST(TrackQueue, TakingTheNextEntryToPlay) {
    TTrackQueue queue;
    for (int track : {1, 1, 3}) queue.Append(static_cast<BYTE>(track));
    EXPECT_EQ(queue.TakeNextToPlay(false, 1), 3);
    EXPECT_EQ(queue.TakeNextToPlay(false, 1), 0);
    // Passes both 1s again to reach 3; the call after it has no track to pass over and so takes
    // the first 1.
    EXPECT_EQ(queue.TakeNextToPlay(true, 1), 3) << "starts over once";
    EXPECT_EQ(queue.TakeNextToPlay(true), 1);
    TTrackQueue ones;
    ones.Append(1);
    EXPECT_EQ(ones.TakeNextToPlay(true, 1), 0);
}

TEST(RandomTrack, AQueuedTrackByChance) {
    TRandomTrack random;
    random.Seed(3);
    TTrackQueue queue;
    for (int track : {1, 3, 1}) queue.Append(static_cast<BYTE>(track));
    std::vector<int> seen(4);
    for (int draw = 0; draw < 300; ++draw) {
        ++seen[random.QueuedTrack(queue)];
        EXPECT_EQ(random.QueuedTrack(queue, 1), 3);
    }
    // Entries are drawn, not distinct tracks: of 300 draws about 200 should give track 1 and 100
    // track 3.
    EXPECT_GT(seen[1], seen[3]) << "each entry as likely: track 1 is queued twice";
    EXPECT_GT(seen[3], 0);
    TTrackQueue ones;
    ones.Append(1);
    EXPECT_EQ(random.QueuedTrack(ones, 1), 0);
}

TEST(RandomTrack, NeighboursOfTheSelectedTrackNeverFollowOnLongerDiscs) {
    TRandomTrack random;
    random.Seed(7);
    bool sameAgain = false;
    for (int draw = 0; draw < 500; ++draw) {
        // On four tracks, 2 and its neighbours 1 and 3 drop out and 4 alone is left. On three
        // tracks nothing would be left, so there the whole disc is open.
        EXPECT_EQ(random.NextTrack(2, 4), 4);
        BYTE next = random.NextTrack(2, 3);
        EXPECT_GE(next, 1);
        EXPECT_LE(next, 3);
        sameAgain |= next == 2;
        BYTE far = random.NextTrack(5, 10);
        // The cast prints the track as a number; a BYTE would be streamed as a character.
        EXPECT_TRUE(far < 4 || far > 6) << int(far);
    }
    EXPECT_TRUE(sameAgain) << "on a three-track disc the same track may follow";
}

}  // namespace
