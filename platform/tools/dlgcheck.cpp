// Checks dialog template files: dlgcheck FILE... ; exits 1 on the first
// template that does not parse, naming the file and the line.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/dialog_template.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto result = platform::ParseDialogTemplate(text);
        if (!in.good() && !in.eof()) result.error = "cannot read";
        if (!result.ok) {
            std::cerr << argv[i] << ": " << result.error << "\n";
            return 1;
        }
    }
    return 0;
}
