// The player's pictures: the transport and queue buttons, the small buttons,
// the mode check boxes, the volume dialog's lock box, the lighter and the
// about picture.
#include "tools/picgen/catalogue.h"
#include "tools/picgen/palette.h"
#include "tools/picgen/symbols.h"

namespace picgen {
namespace {

using Symbol = void (*)(QImage&, int, int);

// The id is the base number to which AddPushFaces adds 1000, 3000 and 5000, so 117 gives 1117,
// 3117 and 5117. The symbol is a plain function pointer taking the centre point; the lambdas in
// the tables fix colours or signs and must not capture anything, or they would no longer convert
// to it.
struct LabelledButton {
    int id;
    Symbol symbol;
    const char* label;
};

// clang-format off
const LabelledButton kWideButtons[] = {
    {117, [](QImage& i, int x, int y) { PlaySymbol(i, x, y, vga::Green); }, "PLAY"},
    {118, [](QImage& i, int x, int y) { StopSymbol(i, x, y, vga::Black); }, "STOP"},
    {119, [](QImage& i, int x, int y) { SkipNextSymbol(i, x, y, vga::Black); }, "SKIP NEXT"},
    {120, [](QImage& i, int x, int y) { SkipPrevSymbol(i, x, y, vga::Black); }, "SKIP PREV"},
    {121, [](QImage& i, int x, int y) { NoteSymbol(i, x, y, '+'); }, "MARK"},
    {126, [](QImage& i, int x, int y) { InfoSymbol(i, x, y); }, "ABOUT"},
    {127, ExitSymbol, "EXIT"},
    {128, [](QImage& i, int x, int y) { NoteSymbol(i, x, y, '-'); }, "UNMARK"},
    {129, [](QImage& i, int x, int y) { PauseSymbol(i, x, y, vga::Black); }, "PAUSE"},
    {130, [](QImage& i, int x, int y) { FastForwardSymbol(i, x, y, vga::Black); }, "FAST FWD"},
    {131, [](QImage& i, int x, int y) { RewindSymbol(i, x, y, vga::Black); }, "REWIND"},
    {132, [](QImage& i, int x, int y) { NotesAllSymbol(i, x, y); }, "MARK ALL"},
};

const LabelledButton kSmallButtons[] = {
    {114, [](QImage& i, int x, int y) { EjectSymbol(i, x, y, vga::Black); }, "EJECT"},
    {133, [](QImage& i, int x, int y) { PencilSymbol(i, x, y); }, "INFO"},
    {135, [](QImage& i, int x, int y) { SpeakerSymbol(i, x, y); }, "VOL"},
};

// These faces are drawn with SymbolOnly, which never looks at the label.
const LabelledButton kArrowButtons[] = {
    {136, [](QImage& i, int x, int y) { ArrowUpSymbol(i, x, y, vga::Black); }, ""},
    {137, [](QImage& i, int x, int y) { ArrowDownSymbol(i, x, y, vga::Black); }, ""},
};

// No symbol is needed, because DrawLampFace supplies the lamp.
struct ModeBox {
    int id;
    const char* label;
};

const ModeBox kModeBoxes[] = {
    {110, "INTRO"}, {111, "1..."}, {112, "2..."}, {113, "MEM"},
    {115, "REP"},   {116, "RAND"}, {138, "P-P"},  {104, "LOCK"},
};
// clang-format on

FaceContents SymbolOnly(int width, int height, Symbol symbol) {
    // Captures by value because the returned function outlives this call's parameters. On a 19 x
    // 16 face the symbol's centre is (9, 8), plus the offset of a pushed-in face.
    return [=](QImage& image, QPoint o, bool) { symbol(image, width / 2 + o.x(), height / 2 + o.y()); };
}

}  // namespace

// Yields 92 pictures: 51 push faces, 32 lamp faces, eight of the lighter and the about picture.
// Names must stay unique within the list, since each becomes a file name and a repeat would
// overwrite the earlier file.
std::vector<Picture> PlayerPictures() {
    std::vector<Picture> out;
    for (const auto& b : kWideButtons) AddPushFaces(out, b.id, 63, 39, SymbolAndLabel(63, 39, b.symbol, b.label));
    for (const auto& b : kSmallButtons) AddPushFaces(out, b.id, 32, 30, SymbolAndLabel(32, 30, b.symbol, b.label));
    for (const auto& b : kArrowButtons) AddPushFaces(out, b.id, 19, 16, SymbolOnly(19, 16, b.symbol));
    for (const auto& m : kModeBoxes) AddLampFaces(out, m.id, m.label);
    for (auto& p : LighterPictures()) out.push_back(std::move(p));
    out.push_back({"1333", 4, AboutPicture(0)});
    return out;
}

}  // namespace picgen
