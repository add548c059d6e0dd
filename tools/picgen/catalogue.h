// Every picture of the suite, by program, as drawn before it is written out.
#pragma once
#include <QImage>
#include <string>
#include <vector>

#include "tools/picgen/faces.h"

namespace picgen {

struct Picture {
    std::string name;  // the resource name: "1117", "background", "m0", ...
    int bitsPerPixel;  // 4 (the VGA palette) or 8 (the suite's 256 colours)
    QImage image;
};

std::vector<Picture> PlayerPictures();
std::vector<Picture> SaverPictures();
std::vector<Picture> ManagerPictures();
// The eight frames of the about box animation, m0 to m7.
std::vector<Picture> AboutFrames();
// The program's icon 501 in full colour with transparency: 32 x 32 as
// built into the program, or drawn at another size for the desktop's menu.
QImage ProgramIcon(const std::string& program, int size = 32);

// Pieces shared by the programs' catalogues.
void AddPushFaces(std::vector<Picture>& out, int id, int width, int height, const FaceContents& contents);
void AddLampFaces(std::vector<Picture>& out, int id, const char* label);
// A face with a symbol drawn by `symbol` at the given centre and a label under it.
FaceContents SymbolAndLabel(int width, int height, void (*symbol)(QImage&, int, int), const char* label);
std::vector<Picture> LighterPictures();
QImage AboutPicture(int frame);
std::vector<Picture> SaverStatusPictures();
QImage SlantedDisc();
std::vector<Picture> EmblemFrames();
QImage Padlock();

}  // namespace picgen
