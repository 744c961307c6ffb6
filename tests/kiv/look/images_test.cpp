/*
 * Checks how pictures are found by name in the library directory, drawn, animated, cached and
 * generated. The fixture writes tiny image files first and then starts the live program over them.
 * Drawing tests go through Painted, which hands back the four pixels of a green strip, so an
 * expectation reads as colours from left to right and green means untouched.
 */
#include <gmock/gmock.h>

#include <QPainter>

#include "kiv/look/image_cache.h"
#include "platform/bytes.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kLightGrey = 0xFFC0C0C0;

// One pixel that is red, green and then blue; the first frame asks for 100 ms, the others for more.
std::string Three_Frames() {
  ByteWriter gif;
  gif.Bytes("GIF89a").U16(1).U16(1).U8(0x81).U16(0);
  // The length is given because the zeros among these bytes would otherwise end the string.
  gif.Bytes({"\xFF\0\0\0\xFF\0\0\0\xFF\0\0\0", 12});
  for (int frame = 0; frame < 3; ++frame) {
    // The delay is in hundredths of a second: 10, 50 and 90 for the three frames, which is 100,
    // 500 and 900 ms.
    gif.Bytes("\x21\xF9\x04").U8(0).U16(10 + 40 * frame).U16(0);
    gif.U8(0x2C).U32(0).U16(1).U16(1).U8(0);
    // The pixel data are three codes of 3 bits, lowest first: clear (4), the colour's index, end
    // (5). For the second frame that is 4 + 8 + 320 = 332.
    gif.U8(2).U8(2).U16(4 | frame << 3 | 5 << 6).U8(0);
  }
  return gif.U8(0x3B).Take();
}

class Images : public testing::Test {
 protected:
  Images() {
    test::Write_File(Library() / "^Reloj.GIF", Three_Frames());
    test::Write_File(Library() / "roto.bmp", "BM and no more");
    Save("Logo.BMP", QImage::Format_RGB32, kRed, kLightGrey);
    Save("%velo.png", QImage::Format_ARGB32, qRgba(50, 100, 200, 128), kRed);
    // A readable image outside the library, so that a refusal of its name cannot be put down to a
    // bad file.
    Save("../fuera.bmp", QImage::Format_RGB32, kRed, kRed);
    Form(program_, "principal", "Imágenes").OpenAtStart();
    app_.emplace(installation_, program_);
  }

  fs::path Library() const { return installation_ / "libreria"; }

  // Qt picks the file format from the extension of the name.
  void Save(const std::string& name, QImage::Format format, QRgb left, QRgb right) {
    QImage image(2, 1, format);
    image.setPixel(0, 0, left);
    image.setPixel(1, 0, right);
    image.save(QString::fromStdString(Library() / name));
  }

  // A green strip after painting on it.
  static std::vector<QRgb> Painted(const std::function<void(QPainter&)>& paint) {
    // The strip has no alpha channel, so its pixels read back as opaque and can be compared with
    // the constants.
    QImage strip(4, 1, QImage::Format_RGB32);
    strip.fill(kGreen);
    QPainter painter(&strip);
    paint(painter);
    return {strip.pixel(0, 0), strip.pixel(1, 0), strip.pixel(2, 0), strip.pixel(3, 0)};
  }

  // The program is built from the two members above it, so it stands last and is destroyed first.
  test::Installation installation_;
  ProgramBuilder program_;
  std::optional<test::LiveProgram> app_;
};

TEST_F(Images, AreFoundOnlyAmongTheLibrarysNames) {
  CImageHolder holder;
  ASSERT_TRUE(holder.Load("%VELO"));
  // The colours are held multiplied by their alpha: 200 * 128 / 255 is 100, and likewise 50 gives
  // 25 and 100 gives 50.
  EXPECT_EQ(Load<QRgb>(holder.Image().constBits()), qRgba(25, 50, 100, 128));
  EXPECT_TRUE(holder.Load("logo"));
  // The % belongs to the name, so %logo does not find Logo.BMP. A failed load also drops the image
  // that the holder had before.
  for (std::string_view name : {"nada", "roto", "../fuera", "..\\fuera", "%logo", ""}) {
    EXPECT_FALSE(holder.Load(name)) << name;
    EXPECT_FALSE(holder.HasImage());
  }
}

TEST_F(Images, BitmapsAreLaidOutAndKeyed) {
  CImageHolder logo;
  ASSERT_TRUE(logo.Load("LOGO"));
  auto drawn = [&](const ImageLayout& layout) {
    // The area is 3 pixels wide and the strip 4, so the last pixel must stay green whatever the
    // layout.
    return Painted([&](QPainter& painter) { logo.Draw(painter, {0, 0, 3, 1}, layout); });
  };
  using testing::ElementsAre;
  EXPECT_THAT(drawn({}), ElementsAre(kRed, kLightGrey, kGreen, kGreen));
  EXPECT_THAT(drawn({.key = ColourKey::FirstPixel}),
              ElementsAre(kGreen, kLightGrey, kGreen, kGreen));
  // The background fills the area first, the image starts one pixel further right, and its grey
  // pixel lets the blue show through.
  EXPECT_THAT(drawn({.background = Rgb(0, 0, 255), .key = ColourKey::LightGrey, .offset = {1, 0}}),
              ElementsAre(kBlue, kRed, kBlue, kGreen));
  // Stretched to 4 pixels the image is two red and two grey ones, and the area cuts off the last.
  EXPECT_THAT(drawn({.stretchTo = Size{4, 1}}), ElementsAre(kRed, kRed, kLightGrey, kGreen));
}

TEST_F(Images, AnimationsCycleAtTheFirstFramesPace) {
  CImageHolder clock;
  ASSERT_TRUE(clock.LoadAnimation("^RELOJ"));
  EXPECT_EQ(clock.FrameDelay(), 100ms);
  // The last pixel of the area is examined, which a one pixel frame reaches only if it is spread
  // out. The fourth round expects red again because the frames wrap around.
  for (QRgb expected : {kRed, kGreen, kBlue, kRed}) {
    EXPECT_EQ(Painted([&](QPainter& painter) {
                clock.DrawFrame(painter, {0, 0, 4, 1});
              })[3],
              expected);
    clock.NextFrame();
  }
  EXPECT_FALSE(clock.LoadAnimation("^NADA"));
}

TEST_F(Images, CachedOnesOutliveTheClearingOfTheCache) {
  const CachedImage first = Image_Cache_File("clave", "LOGO");
  // The key alone decides: while it is cached, another file name under it gives the first picture.
  EXPECT_EQ(Image_Cache_File("clave", "%VELO"), first);
  Image_Cache_Clear();
  EXPECT_TRUE(Image_Cache_File("clave", "%VELO")->HasAlpha());
  EXPECT_EQ(first->Extent(), (Size{2, 1}));
}

TEST_F(Images, EachOwnPictureIsDifferent) {
  std::vector<QImage> pictures;
  for (int number = 0; number < 300; ++number) {
    const QImage picture = Own_Picture(OwnPicture{number});
    // Not every number has a picture, so the loop tries a wide range and the count below fixes how
    // many do.
    if (picture.isNull()) continue;
    EXPECT_THAT(pictures, testing::Not(testing::Contains(picture))) << number;
    pictures.push_back(picture);
  }
  EXPECT_EQ(pictures.size(), 27);
  EXPECT_EQ(Image_Cache_Resource("BMPRBT_ON", OwnPicture::RadioOn)->Extent(), (Size{12, 12}));
}

}  // namespace
}  // namespace kiv::builder
