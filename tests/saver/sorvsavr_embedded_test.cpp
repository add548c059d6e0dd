// SORVSAVR as a display program of the desktop's screen saver, on a virtual
// X display of exactly the picture's size (450 × 300), where the picture of
// its own full-screen window sits at the top left corner: handed a window of
// that size, it must show the same picture there. It takes no input, follows
// the window's size, and ends on SIGTERM or when the window goes away.
//   xvfb-run -s "-screen 0 450x300x24" sorvsavr_embedded_test BIN_DIR DATA_DIR
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path binDir, dataDir, root;

// The emblem turns from frame to frame, so its box is left out of every
// comparison: 68 × 127 at x = 379 − offset − 68, y = 12, where the offset is
// 82 or 83 on a stopped disc at its start. Everything else stands still.
const QRect EmblemBox(379 - 83 - 68, 12, 68 + 1, 127);

// Pixels that are not black outside the emblem: the picture is there.
int LitPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!EmblemBox.contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) != 0) ++count;
    return count;
}

int DifferingPixels(const QImage& a, const QImage& b, bool insideEmblem) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (EmblemBox.contains(x, y) == insideEmblem && a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count;
}

// What the window (0: the whole screen) shows now, with what our windows
// inside it show.
QImage Grab(WId window) {
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits, up to a deadline far beyond any normal start (a start takes well
// under a second alone, many seconds on a loaded machine), until `done` is true.
template <typename Condition>
bool Eventually(Condition done, int seconds = 120) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

xcb_connection_t* X() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The first window inside `window` (another program's), and its size.
QSize ChildSize(WId window) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(X(), xcb_query_tree(X(), window), nullptr);
    QSize size;
    if (tree && xcb_query_tree_children_length(tree) > 0) {
        xcb_window_t child = xcb_query_tree_children(tree)[0];
        if (auto* g = xcb_get_geometry_reply(X(), xcb_get_geometry(X(), child), nullptr)) {
            size = QSize(g->width, g->height);
            std::free(g);
        }
    }
    std::free(tree);
    return size;
}

// Whether process `pid` has a handler for SIGTERM (its caught-signals mask).
bool CatchesSigterm(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

class Saver {
public:
    explicit Saver(const QStringList& arguments, const QString& screensaverWindow = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XSCREENSAVER_WINDOW");
        if (!screensaverWindow.isEmpty()) env.insert("XSCREENSAVER_WINDOW", screensaverWindow);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process_.start(QString::fromStdString((binDir / "SORVSAVR").string()), arguments);
        process_.waitForStarted();
    }
    ~Saver() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    // SIGTERM, as xscreensaver ends its display programs; the exit code, or
    // -1 when it did not end normally. Sent once the saver handles it: until
    // its loop runs, SIGTERM would kill it outright.
    int Terminate() {
        Eventually([this] { return !Running() || CatchesSigterm(process_.processId()); });
        process_.terminate();
        return Finished();
    }
    int Finished() {
        Eventually([this] { return process_.state() == QProcess::NotRunning; });
        if (process_.state() != QProcess::NotRunning || process_.exitStatus() != QProcess::NormalExit) return -1;
        return process_.exitCode();
    }
    QString ErrorOutput() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
};

// A plain black window of another program, such as xscreensaver hands out.
class Host {
public:
    Host() : widget_(std::make_unique<QWidget>()) {
        widget_->setAttribute(Qt::WA_NativeWindow);
        widget_->setAutoFillBackground(true);
        QPalette palette = widget_->palette();
        palette.setColor(QPalette::Window, Qt::black);
        widget_->setPalette(palette);
        widget_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        widget_->setGeometry(0, 0, 450, 300);
        widget_->show();
        id_ = widget_->winId();
        Eventually([this] { return widget_->windowHandle() && widget_->windowHandle()->isExposed(); });
    }
    WId Id() const { return id_; }
    QString Hex() const { return QString("0x%1").arg(id_, 0, 16); }
    void Resize(int width, int height) { widget_->resize(width, height); }
    void Destroy() { widget_.reset(); }

private:
    std::unique_ptr<QWidget> widget_;
    WId id_ = 0;
};

// Whether the picture shows what the drive answered about the stopped disc:
// the "stop" lamp is lit and the position fields hold digits. A frame drawn
// while the device server was still starting, or too busy to answer in
// time, shows the "wait" lamp or empty fields, and stays so for many grabs.
bool ShowsTheStoppedDisc(const QImage& image) {
    auto any = [&](QRect area, auto colour) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.valid(x, y) && colour(image.pixel(x, y))) return true;
        return false;
    };
    auto red = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; };
    auto digit = [](QRgb c) { return qRed(c) == 0 && qGreen(c) == 127 && qBlue(c) == 0; };
    return any(QRect(43, 75, 18, 18), red) && any(QRect(19, 119, 60, 18), digit) && any(QRect(94, 119, 24, 18), digit);
}

// The saver's own full-screen picture of the stopped disc.
const QImage& FullScreenFrame() {
    static QImage frame;
    if (!frame.isNull()) return frame;
    Saver saver({});
    QImage last;
    // Two grabs that agree outside the emblem and show the drive's answers:
    // the lamps and fields have settled.
    Eventually([&] {
        QImage now = Grab(0);
        bool settled = !last.isNull() && DifferingPixels(now, last, false) == 0 && LitPixels(now) > 1000 &&
                       ShowsTheStoppedDisc(now);
        last = now;
        if (settled) frame = now;
        return settled;
    });
    EXPECT_EQ(saver.Terminate(), 0);
    return frame;
}

// A failed comparison leaves both pictures and their difference (white
// where they differ outside the emblem) in a folder that outlives the run,
// and tells where the difference lies.
std::string KeepEvidence(const QImage& seen, const QImage& expected) {
    const fs::path folder = fs::temp_directory_path() / ("sorvsavr_embedded_failure_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    QImage diff(expected.size(), QImage::Format_RGB32);
    diff.fill(Qt::black);
    QRect box;
    for (int y = 0; y < diff.height(); ++y)
        for (int x = 0; x < diff.width(); ++x)
            if (!EmblemBox.contains(x, y) && (!seen.valid(x, y) || seen.pixel(x, y) != expected.pixel(x, y))) {
                diff.setPixel(x, y, 0xFFFFFF);
                box |= QRect(x, y, 1, 1);
            }
    seen.save(QString::fromStdString((folder / "seen.png").string()));
    expected.save(QString::fromStdString((folder / "expected.png").string()));
    diff.save(QString::fromStdString((folder / "diff.png").string()));
    return "; they lie in x " + std::to_string(box.left()) + ".." + std::to_string(box.right()) + ", y " +
           std::to_string(box.top()) + ".." + std::to_string(box.bottom()) + "; pictures in " + folder.string();
}

::testing::AssertionResult ShowsTheFullScreenFrame(const Host& host) {
    int differing = -1;
    QImage seen;
    if (Eventually([&] { return (differing = DifferingPixels(seen = Grab(host.Id()), FullScreenFrame(), false)) == 0; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from the full-screen picture"
                                         << KeepEvidence(seen, FullScreenFrame());
}

TEST(EmbeddedSaver, ItsOwnFullScreenFrameShowsThePicture) {
    const QImage& frame = FullScreenFrame();
    ASSERT_FALSE(frame.isNull()) << "the full-screen saver showed no settled picture";
    EXPECT_EQ(frame.size(), QSize(450, 300));
}

// Every way xscreensaver and its settings dialog hand the window over.
TEST(EmbeddedSaver, DrawsTheFullScreenPictureInTheWindowItIsHanded) {
    ASSERT_FALSE(FullScreenFrame().isNull());
    struct Case {
        const char* how;
        bool useArgument, decimal, useEnvironment;
        QStringList extra;
    };
    const Case cases[] = {
        {"-window-id 0x...", true, false, false, {}},
        {"--window-id decimal", true, true, false, {"--fps"}},
        {"$XSCREENSAVER_WINDOW alone", false, false, true, {}},
        {"--root with $XSCREENSAVER_WINDOW", false, false, true, {"--root"}},
    };
    for (const auto& c : cases) {
        Host host;
        QStringList arguments = c.extra;
        if (c.useArgument) arguments << (c.decimal ? "--window-id" : "-window-id")
                                     << (c.decimal ? QString::number(host.Id()) : host.Hex());
        Saver saver(arguments, c.useEnvironment ? host.Hex() : QString());
        EXPECT_TRUE(ShowsTheFullScreenFrame(host)) << c.how;
        EXPECT_EQ(saver.Terminate(), 0) << c.how;
    }
}

// Keys, clicks and moves in its window belong to the screen saver: the
// saver goes on drawing (the emblem keeps turning) until SIGTERM.
TEST(EmbeddedSaver, InputLeavesItRunningAndSigtermEndsIt) {
    ASSERT_FALSE(FullScreenFrame().isNull());
    Host host;
    Saver saver({"-window-id", host.Hex()});
    ASSERT_TRUE(ShowsTheFullScreenFrame(host));
    const int status = QProcess::execute("xdotool", {"mousemove", "100", "100", "mousemove", "200", "150", "click",
                                                     "1", "click", "3", "key", "a", "key", "Escape", "key", "alt"});
    ASSERT_EQ(status, 0) << "xdotool";
    // A few new frames after the input: it was read and handled by then.
    QImage last = Grab(host.Id());
    int turns = 0;
    Eventually([&] {
        QImage now = Grab(host.Id());
        if (DifferingPixels(now, last, true) > 0) ++turns;
        last = now;
        return turns >= 3 || !saver.Running();
    });
    EXPECT_TRUE(saver.Running());
    EXPECT_GE(turns, 3);
    EXPECT_EQ(saver.Terminate(), 0);
}

TEST(EmbeddedSaver, FollowsTheWindowsSizeAndEndsWithIt) {
    Host host;
    Saver saver({"--window-id", host.Hex()});
    ASSERT_TRUE(Eventually([&] { return ChildSize(host.Id()) == QSize(450, 300); }));
    host.Resize(640, 400);
    EXPECT_TRUE(Eventually([&] { return ChildSize(host.Id()) == QSize(640, 400); }));
    host.Resize(200, 120);
    EXPECT_TRUE(Eventually([&] { return ChildSize(host.Id()) == QSize(200, 120); }));
    host.Destroy();
    EXPECT_EQ(saver.Finished(), 0);
}

TEST(EmbeddedSaver, AWindowThatIsNotThereIsAnError) {
    for (const QStringList& arguments : {QStringList{"-window-id", "0x7ffffff0"}, QStringList{"-window-id", "x"}}) {
        Saver saver(arguments);
        EXPECT_EQ(saver.Finished(), 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(saver.ErrorOutput().startsWith("SORVSAVR: ")) << arguments.join(' ').toStdString();
    }
}

// A private home with the font and a stopped two-track disc on the shared
// simulated drive.
void PrepareHome() {
    root = fs::temp_directory_path() / ("sorvsavr_embedded_" + std::to_string(::getpid()));
    fs::create_directories(root / "home");
    fs::create_directories(root / "run");
    fs::create_directories(root / "data");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::copy_file(dataDir / "SORVAND.FON", root / "home" / "SORVAND.FON");
    std::ofstream(root / "disc.sim") << "track 02:00\ntrack 03:30\n";
    std::ofstream(root / "home" / "platform.ini") << "[CD]\nDriver=sim\nSim=" << (root / "disc.sim").string()
                                                  << "\nOutput=null\n";
    setenv("SORVANE_HOME", (root / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
    fs::current_path(root / "data");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: sorvsavr_embedded_test BIN_DIR DATA_DIR\n");
        return 2;
    }
    binDir = argv[1];
    dataDir = argv[2];
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    PrepareHome();
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
    return result;
}
