// A frame of a line of 100,000 points, against one of 1,000. Each frame follows a new point.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <random>

#include "kiv/chart/scene_painting.h"
#include "support/figure.h"

namespace kiv::chart {
namespace {

// Keeps two growing random-walk lines and compares the time to paint ten frames of each. A
// LiveLine is filled and rebuilt once in its constructor; after that each frame adds one point,
// updates the model for that point alone, builds a new scene and paints it into the same image.
constexpr QSize kSize(900, 500);
constexpr int kFrames = 10;

class LiveLine {
 public:
  explicit LiveLine(int count) {
    model_.SetSeriesCount(1);
    model_.Series(0).valueMask = kTwoValues;
    while (count_ < count) Add();
    model_.RebuildSeries();
  }

  void PaintFrames() {
    for (int i = 0; i < kFrames; ++i) {
      model_.UpdatePoint(0, Add());
      QPainter painter(&image_);
      const Scene scene(model_, kSize, painter.font());
      Paint_Scene(painter, scene);
      // Indexes count from 0, so this is the point before the newest: with 100,001 points it is
      // index 99,999.
      const QPointF last = scene.PixelOf({0, count_ - 2u});
      bench::Require(image_.pixelColor(last.x(), last.y()) != Qt::white,
                     "the line reaches its end");
    }
  }

 private:
  PointKey Add() {
    price_ += std::normal_distribution()(random_);
    ++count_;
    return model_.AddPoint(0, {1.0 * count_, price_}, count_).key;
  }

  ChartModel model_;
  QImage image_{kSize, QImage::Format_RGB32};
  std::mt19937 random_;
  double price_ = 1000;
  int count_ = 0;
};

}  // namespace
}  // namespace kiv::chart

int main(int argc, char** argv) {
  using namespace kiv;
  // Qt chooses its platform plugin while the application object is constructed, so this has to
  // come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QGuiApplication application(argc, argv);
  chart::LiveLine large(100'000);
  chart::LiveLine small(1'000);
  const double ratio = bench::Ratio([&] { large.PaintFrames(); }, [&] { small.PaintFrames(); });
  return bench::Report("chart-paint", ratio, 4);
}
