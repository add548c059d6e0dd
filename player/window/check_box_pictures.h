// TCheckBoxPictures: owner-drawn check boxes drawn from pictures. Each box N
// has four: normal, pressed, focused and checked (1000 + N, 3000 + N,
// 5000 + N, 7000 + N); the box shows the one that fits its state when its
// window asks the owner to draw it. The main window's seven mode and tens
// boxes are one set, the volume panel's "Lock L/R" another.
#pragma once
#include <array>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

class TCheckBoxPictures {
public:
    // The main window's boxes, in the order of their rows of pictures:
    // 110, 111, 112, 113, 115, 116, 138.
    TCheckBoxPictures();
    explicit TCheckBoxPictures(std::vector<int> boxIds);  // loads the pictures
    ~TCheckBoxPictures() { Release(); }
    TCheckBoxPictures(const TCheckBoxPictures&) = delete;
    TCheckBoxPictures& operator=(const TCheckBoxPictures&) = delete;

    // Draws the item when it is one of the boxes; false otherwise.
    bool Draw(const DRAWITEMSTRUCT& item) const;
    void Release();

    // The picture a box in this state shows: 1000, 3000, 5000 or 7000 + N.
    static int PictureFor(int boxId, UINT itemState);

private:
    std::vector<int> BoxIds;
    std::vector<std::array<HBITMAP, 4>> Pictures;  // per box: normal, pressed, focused, checked
};
