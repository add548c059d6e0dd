// Arbitrary bytes as a bitmap file: never a crash, a read out of bounds or
// an allocation beyond what the file could describe.
#include <cstddef>
#include <cstdint>

#include "platform/harness.h"
#include "player/window/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::Harness harness;  // the screen the bitmaps are made for
    HBITMAP bitmap = BitmapFromFileBytes(data, size);
    if (bitmap) DeleteObject(bitmap);
    return 0;
}
