/*
 * Keeps the queue as a chain owned from its head, with two raw cursors into it that move
 * independently, one for playing and one for searching. Since the head stays in place, appending
 * and removing need no case for an empty queue. Code that frees an entry must leave no cursor on
 * it.
 */
#include "player/core/track_queue.h"

// Entries are freed one by one: letting the head release the whole chain
// would recurse once per entry.
void TTrackQueue::FreeEntries() {
    // The assignment detaches the rest of the chain before the old node is deleted, so each node
    // dies with an empty Next.
    for (auto node = Head ? std::move(Head->Next) : nullptr; node;) node = std::move(node->Next);
}

TTrackQueue::~TTrackQueue() { FreeEntries(); }

void TTrackQueue::Init() {
    FreeEntries();
    Head = std::make_unique<TNode>();
    Count_ = 0;
    PlayCursor = FindCursor = Head.get();
    FindIndex = 0;
}

bool TTrackQueue::Append(BYTE track) {
    if (Count_ >= Capacity) return false;
    TNode* last = Head.get();
    while (last->Next) last = last->Next.get();
    last->Next = std::make_unique<TNode>();
    last->Next->Track = track;
    ++Count_;
    return true;
}

void TTrackQueue::Remove(BYTE track) {
    TNode* before = Head.get();
    while (before->Next && before->Next->Track != track) before = before->Next.get();
    if (!before->Next) return;
    TNode* gone = before->Next.get();
    if (PlayCursor == gone) PlayCursor = before;
    // The search falls back to the head, so NextIndexOf yields 0 until IndexOf has found a track
    // again.
    if (FindCursor == gone) FindCursor = Head.get(), FindIndex = 0;
    before->Next = std::move(gone->Next);
    --Count_;
}

BYTE TTrackQueue::TakeNext() {
    if (!PlayCursor->Next) return 0;
    PlayCursor = PlayCursor->Next.get();
    return PlayCursor->Track;
}

void TTrackQueue::Rewind() { PlayCursor = Head.get(); }

BYTE TTrackQueue::TakeNextToPlay(bool startOver, BYTE skip) {
    bool rewound = false;
    for (;;) {
        BYTE track = TakeNext();
        if (track == 0) {
            // One rewind is the limit: a queue that is empty or holds nothing but skip would
            // otherwise loop forever.
            if (!startOver || rewound) return 0;
            Rewind();
            rewound = true;
        } else if (track != skip) {
            return track;
        }
    }
}

BYTE TTrackQueue::At(BYTE k) const {
    const TNode* node = Head->Next.get();
    for (BYTE i = 0; node && i < k; ++i) node = node->Next.get();
    return node ? node->Track : 0;
}

BYTE TTrackQueue::IndexOf(BYTE track) {
    FindCursor = Head.get();
    FindIndex = 0;
    return SearchOn(track);
}

BYTE TTrackQueue::NextIndexOf(BYTE track) {
    if (FindCursor == Head.get() || FindCursor->Track != track) return 0;
    return SearchOn(track);
}

// Walks on from the find cursor to the next entry holding t; the cursor
// stops there, or on the last entry when there is none.
BYTE TTrackQueue::SearchOn(BYTE track) {
    while (FindCursor->Next) {
        FindCursor = FindCursor->Next.get();
        ++FindIndex;
        if (FindCursor->Track == track) return FindIndex;
    }
    return 0;
}
