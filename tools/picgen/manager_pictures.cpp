// The manager's four button faces.
#include "tools/picgen/catalogue.h"
#include "tools/picgen/symbols.h"

namespace picgen {

// Each call appends three pictures, so 127 becomes 1127, 3127 and 5127. The size given to
// SymbolAndLabel must match the face's, or the contents sit off-centre.
std::vector<Picture> ManagerPictures() {
    std::vector<Picture> out;
    AddPushFaces(out, 127, 63, 39, SymbolAndLabel(63, 39, ExitSymbol, "EXIT"));
    AddPushFaces(out, 201, 63, 39, SymbolAndLabel(63, 39, ListPageSymbol, "CREATE LIST"));
    AddPushFaces(out, 202, 63, 39, SymbolAndLabel(63, 39, DeleteSymbol, "DELETE"));
    AddPushFaces(out, 203, 63, 39, SymbolAndLabel(63, 39, MagnifierSymbol, "FIND"));
    return out;
}

}  // namespace picgen
