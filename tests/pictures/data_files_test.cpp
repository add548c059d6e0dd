// The files that ship beside the programs: the about box frames m0.bmp to
// m7.bmp and the digital font SORVAND.FON with its licence.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include "tests/pictures/embedded_pictures.h"

using namespace pictures_test;

namespace {

// The build's data folder, unless the environment names another.
QString DataFile(const QString& name) {
    return qEnvironmentVariable("SORVANE_DATA_DIR", SORVANE_BUILD_DATA_DIR) + "/" + name;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PicturesFont : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "pictures_data_test";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override { id_ = QFontDatabase::addApplicationFont(DataFile("SORVAND.FON")); }
    void TearDown() override { QFontDatabase::removeApplicationFont(id_); }

    // The font as the displays ask for it: 18 pixels high, fixed pitch.
    static QFont DisplayFont() {
        QFont font("digitalCD");
        font.setPixelSize(18);
        font.setFixedPitch(true);
        return font;
    }
    static inline QGuiApplication* app_ = nullptr;
    int id_ = -1;
};

}  // namespace

TEST(PicturesAboutFrames, EightFramesFillThePictureArea) {
    std::vector<QByteArray> frames;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const QByteArray bytes = ReadAll(DataFile(QString("m%1.bmp").arg(k)));
        const auto info = ReadBmp(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
        ASSERT_TRUE(info) << "missing or not a bitmap with a 40-byte header";
        EXPECT_EQ(info->width, 164);
        EXPECT_EQ(info->height, 152);
        for (const auto& earlier : frames) EXPECT_NE(bytes, earlier) << "a frame repeats an earlier one";
        frames.push_back(bytes);
    }
}

TEST_F(PicturesFont, LoadsUnderTheFamilyDigitalCD) {
    ASSERT_NE(id_, -1) << "SORVAND.FON does not load";
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(id_), QStringList{"digitalCD"});
    const QFontInfo info(DisplayFont());
    EXPECT_EQ(info.family(), "digitalCD");
    EXPECT_TRUE(info.fixedPitch());
}

// Displays draw "%02u:%02u" and "%02u" texts of fixed length in a 12 x 18
// cell: digits, the colon and the blank must all take one cell.
TEST_F(PicturesFont, DigitsColonAndBlankShareOneCell) {
    ASSERT_NE(id_, -1);
    const QFontMetrics metrics(DisplayFont());
    EXPECT_EQ(metrics.horizontalAdvance('0'), 12);
    for (QChar c : QString("123456789: ")) EXPECT_EQ(metrics.horizontalAdvance(c), 12) << c.toLatin1();
    EXPECT_LE(metrics.height(), 18);
    EXPECT_TRUE(metrics.inFont('8') && metrics.inFont(':'));
}

TEST(PicturesFontLicence, ShipsBesideTheFont) {
    const QByteArray licence = ReadAll(DataFile("SORVAND.FON.LICENSE"));
    EXPECT_TRUE(licence.contains("SIL OPEN FONT LICENSE Version 1.1"));
    EXPECT_TRUE(licence.contains("keshikan"));
}
