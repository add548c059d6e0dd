#pragma once
#include <QImage>

namespace picgen {

// One sheet with every picture of the suite, grouped by program, each
// labelled with its resource name; small pictures are shown twice as large.
QImage ContactSheet();

}  // namespace picgen
