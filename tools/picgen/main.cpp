// picgen: draws the suite's pictures at build time.
//   picgen player|saver|manager OUTDIR [--expect NAME...]
//       writes OUTDIR/bitmaps/NAME.bmp for every picture of the program and
//       OUTDIR/icons/501.png; with --expect, fails unless exactly the named
//       pictures were drawn (the build's list and the drawings must agree).
//   picgen about-frames OUTDIR      writes m0.bmp ... m7.bmp
//   picgen icon PROGRAM SIZE FILE.png  the program's icon at SIZE x SIZE
//   picgen --contact-sheet FILE.png every picture on one labelled sheet
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tools/picgen/bmp.h"
#include "tools/picgen/catalogue.h"
#include "tools/picgen/contact_sheet.h"
#include "tools/picgen/palette.h"

namespace {

using picgen::Picture;

// A write to a stream that failed to open does nothing and leaves the failure set, so the one test
// at the end covers both opening and writing.
bool WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Stops at the first file that cannot be written; the files before it stay. The result of mkpath
// is not tested, since a missing directory shows up as a failed write.
bool WriteBitmaps(const std::vector<Picture>& pictures, const QString& dir) {
    QDir().mkpath(dir);
    for (const auto& p : pictures) {
        const auto& palette = p.bitsPerPixel == 8 ? picgen::Suite256() : picgen::Vga16();
        // No dithering here: the saver's disc and emblem frames were already dithered onto
        // Suite256 when drawn, so their pixels match palette entries exactly.
        const auto indexed = picgen::Quantise(p.image, palette, false);
        if (!WriteFile(dir + "/" + QString::fromStdString(p.name) + ".bmp", picgen::EncodeBmp(indexed))) {
            std::fprintf(stderr, "picgen: cannot write %s in %s\n", p.name.c_str(), qPrintable(dir));
            return false;
        }
    }
    return true;
}

// Comparing sets makes the order and repetition of names irrelevant. Differences in both
// directions are printed before the result is returned, so one run shows them all.
bool MatchesExpected(const std::vector<Picture>& pictures, const std::vector<std::string>& expected) {
    std::set<std::string> drawn, wanted(expected.begin(), expected.end());
    for (const auto& p : pictures) drawn.insert(p.name);
    for (const auto& n : wanted)
        if (!drawn.count(n)) std::fprintf(stderr, "picgen: the build expects %s, which is not drawn\n", n.c_str());
    for (const auto& n : drawn)
        if (!wanted.count(n)) std::fprintf(stderr, "picgen: %s is drawn but the build does not expect it\n", n.c_str());
    return drawn == wanted;
}

// Any other name yields the manager's pictures, so callers must have checked the name first, as
// main does.
std::vector<Picture> ProgramPictures(const std::string& program) {
    if (program == "player") return picgen::PlayerPictures();
    if (program == "saver") return picgen::SaverPictures();
    return picgen::ManagerPictures();
}

int Program(const std::string& program, const QString& outdir, const std::vector<std::string>& expected) {
    const auto pictures = ProgramPictures(program);
    // The check comes before any writing, so a mismatch leaves the output directory untouched. An
    // empty list skips it.
    if (!expected.empty() && !MatchesExpected(pictures, expected)) return 1;
    if (!WriteBitmaps(pictures, outdir + "/bitmaps")) return 1;
    QDir().mkpath(outdir + "/icons");
    return picgen::ProgramIcon(program).save(outdir + "/icons/501.png") ? 0 : 1;
}

// picgen icon PROGRAM SIZE FILE.png
int MenuIcon(const std::vector<std::string>& args) {
    // The arguments still include the word "icon", hence four. The count is tested before any
    // element is read, and text that is not a number gives 0, which the lower limit of 16 turns
    // away.
    const int size = args.size() == 4 ? std::atoi(args[2].c_str()) : 0;
    const bool known = args.size() == 4 && (args[1] == "player" || args[1] == "saver" || args[1] == "manager");
    if (!known || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: picgen icon player|saver|manager SIZE FILE.png (SIZE 16 to 1024)\n");
        return 2;
    }
    return picgen::ProgramIcon(args[1], size).save(QString::fromStdString(args[3])) ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: picgen player|saver|manager OUTDIR [--expect NAME...]\n"
                 "       picgen about-frames OUTDIR\n"
                 "       picgen icon player|saver|manager SIZE FILE.png\n"
                 "       picgen --contact-sheet FILE.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen lets the tool run without a display; a value already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Built after the application object because Qt takes the options it recognises out of argc
    // and argv. The program's own name is left out, so args[0] is the mode.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return Usage();
    const QString target = QString::fromStdString(args[1]);
    if (args[0] == "--contact-sheet") return picgen::ContactSheet().save(target) ? 0 : 1;
    if (args[0] == "about-frames") return WriteBitmaps(picgen::AboutFrames(), target) ? 0 : 1;
    if (args[0] == "icon") return MenuIcon(args);
    // Needed before Program is called, because ProgramPictures would treat an unknown name as the
    // manager.
    if (args[0] != "player" && args[0] != "saver" && args[0] != "manager") return Usage();
    std::vector<std::string> expected;
    if (args.size() > 2) {
        if (args[2] != "--expect") return Usage();
        expected.assign(args.begin() + 3, args.end());
    }
    return Program(args[0], target, expected);
}
