// TCheckBoxPictures: the owner-drawn mode and tens check boxes of the main
// window. Each box N has four pictures: normal, pressed, focused and checked
// (1000 + N, 3000 + N, 5000 + N, 7000 + N); the box shows the one that fits
// its state when the window asks its owner to draw it.
#pragma once
#include <array>

#include "platform/gdi.h"
#include "platform/window.h"

class TCheckBoxPictures {
public:
    TCheckBoxPictures();  // loads the pictures
    ~TCheckBoxPictures() { Release(); }
    TCheckBoxPictures(const TCheckBoxPictures&) = delete;
    TCheckBoxPictures& operator=(const TCheckBoxPictures&) = delete;

    // Draws the item when it is one of the boxes; false otherwise.
    bool Draw(const DRAWITEMSTRUCT& item) const;
    void Release();

private:
    static constexpr int BoxCount = 7;
    std::array<std::array<HBITMAP, 4>, BoxCount> Pictures{};  // per box: normal, pressed, focused, checked
};
