#include "cdpanel/digital_font.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/folder_names.h"

bool TDigitalFont::Load() {
    Release();
    FileRegistered = AddFontResource(FileName) != 0;
    Font = CreateFont(18, 12, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS,
                      PROOF_QUALITY, FIXED_PITCH, "digitalCD");
    return FileRegistered;
}

void TDigitalFont::Release() {
    if (FileRegistered) RemoveFontResource(FileName);
    FileRegistered = false;
    if (Font) DeleteObject(Font);
    Font = 0;
}

std::string TDigitalFont::ProblemText() {
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(platform::ResolveShippedFile(FileName), error);
    std::string text = std::string("Can't find ") + FileName + "\r\n";
    if (std::filesystem::exists(file, error))
        text += file.string() + " is there but is not a font that can be read.";
    else if (std::filesystem::is_symlink(file, error))
        text += file.string() + " leads to " + std::filesystem::read_symlink(file, error).string() + ", which is missing.";
    else
        text += "Looked for it in " + file.parent_path().string() + ".";
    return text + "\r\nReinstall the packages sorvane-data and fonts-sorvane, or set " + platform::CurrentFolderNames().variablePrefix +
           "_DATA_DIR to the folder that holds " + FileName + ".";
}
