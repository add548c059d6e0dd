// Every picture the manager embeds, with its size and colour depth.
#include <gtest/gtest.h>

#include "tests/pictures/embedded_pictures.h"

using namespace pictures_test;

TEST(PicturesManager, EveryPictureHasItsSizeAndDepth) {
    std::vector<std::string> faces;
    for (int id : {127, 201, 202, 203})
        for (const auto& name : Faces(id)) faces.push_back(name);
    ExpectPicturesMatch({{faces, 63, 39, 4}});
}

TEST(PicturesManager, EachStateOfAButtonHasItsOwnFace) {
    ExpectFacesDistinct({Faces(127), Faces(201), Faces(202), Faces(203)});
}

TEST(PicturesManager, HasItsIcon) { ExpectProgramIcon(); }
