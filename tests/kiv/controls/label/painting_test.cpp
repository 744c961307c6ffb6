// Where a boxed label's text stands within its box.
#include <gmock/gmock.h>

#include "kiv/controls/label/label_flags.h"
#include "kiv/look/skin.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace label_flags;

// The first column that holds a dark pixel of the text; a box's frame is lighter.
int First_Text_Column(const QImage& image) {
  for (int x = 0; x < image.width(); ++x) {
    for (int y = kEdgeSize; y < image.height() - kEdgeSize; ++y) {
      if (qGray(image.pixel(x, y)) < 100) return x;
    }
  }
  return -1;
}

// Under a skin a boxed label keeps a pixel more than its edge at either side, also without an edge.
TEST(LabelPainting, UnderASkinABoxedLabelsTextStandsAPixelInsideItsEdge) {
  ProgramBuilder program;
  const FormHandle form = Form(program, "principal", "Rótulos", 8, 40).OpenAtStart();
  const ObjectHandle plain = form.Label(1, 2, "Importe");
  const ObjectHandle edged = form.Label(3, 2, "Importe");
  const ObjectHandle bare = form.Label(5, 2, "Importe");
  edged.Item().displayFlags |= kFramed;
  bare.Item().displayFlags |= kFramed | kNoEdge;
  test::LiveProgram app(program);
  ASSERT_TRUE(Skin_Is_Loaded());
  const int text = First_Text_Column(app.Screenshot(app.Widget(plain), "rotulo"));
  EXPECT_EQ(First_Text_Column(app.Screenshot(app.Widget(edged), "rotulo-recuadro")), text + 3);
  EXPECT_EQ(First_Text_Column(app.Screenshot(app.Widget(bare), "rotulo-sin-borde")), text + 1);
}

}  // namespace
}  // namespace kiv::builder
