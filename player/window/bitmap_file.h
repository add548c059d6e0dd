// LoadBitmapFile: a Windows bitmap file (the about box's m0.bmp to m7.bmp)
// turned into a bitmap for the screen. The files lie in the data folder,
// where anyone may have put anything: every size the file states is checked
// against the file before a byte is taken from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi.h"

// 0 when the file cannot be opened or read, or does not hold a bitmap that
// fits: no "BM" type, an information header other than the 40-byte one or
// the 108- and 124-byte ones of later Windows (with a known colour space,
// and an embedded profile inside the file),
// pixels or a colour table outside the file, sizes, depths, compressions or
// colour counts that make no sense or do not fit, absurd dimensions.
HBITMAP LoadBitmapFile(const char* path);

// The same from the file's bytes.
HBITMAP BitmapFromFileBytes(const uint8_t* data, size_t size);

// Where the pixels start, counted from the end of the 14-byte file header,
// when the bytes hold a bitmap that fits; nothing otherwise.
std::optional<size_t> CheckBitmapFile(const uint8_t* data, size_t size);
