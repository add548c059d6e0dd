// TTrackQueue: the tracks the user marked for queue mode, in the order of
// marking, as a singly linked list behind a first node that holds track 0
// and is never removed. The same track may be queued several times. Positions
// count from 1 for the first entry after the head; they are 8 bits wide, so
// the queue holds at most 255 entries.
#pragma once
#include <memory>

#include "platform/types.h"

class TTrackQueue {
public:
    static constexpr unsigned Capacity = 255;

    TTrackQueue() { Init(); }
    ~TTrackQueue();
    TTrackQueue(const TTrackQueue&) = delete;
    TTrackQueue& operator=(const TTrackQueue&) = delete;

    // Empty, with the play cursor on the head.
    void Init();
    // Adds t after the last entry. A full queue refuses it: false, and the
    // queue stays as it was.
    bool Append(BYTE track);
    // Removes the first entry holding t; nothing when t is not queued. A
    // cursor resting on the removed entry moves back to the entry before it,
    // so the next TakeNext yields the removed entry's successor.
    void Remove(BYTE track);
    // The entry after the play cursor, which moves onto it; 0 when the queue
    // is used up.
    BYTE TakeNext();
    void Rewind();
    // The next entry to play: TakeNext, passing over entries that hold
    // `skip` (0 for none), and with `startOver` rewinding once when the queue
    // is used up. 0 when nothing is left.
    BYTE TakeNextToPlay(bool startOver, BYTE skip = 0);
    // The track at position k + 1; k below Count().
    BYTE At(BYTE k) const;
    // The position of the first entry holding t, 0 when none; the search
    // stops on the entry it found, and NextIndexOf goes on from there.
    BYTE IndexOf(BYTE track);
    // The position of the next entry holding t after the last one found, 0
    // when there is none (or the last search did not end on t).
    BYTE NextIndexOf(BYTE track);

    BYTE Count() const { return Count_; }

private:
    struct TNode {
        BYTE Track = 0;
        std::unique_ptr<TNode> Next;
    };
    BYTE SearchOn(BYTE track);
    void FreeEntries();

    std::unique_ptr<TNode> Head;
    BYTE Count_ = 0;
    TNode* PlayCursor = nullptr;
    TNode* FindCursor = nullptr;
    BYTE FindIndex = 0;
};
