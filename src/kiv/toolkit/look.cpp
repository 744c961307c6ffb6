#include "kiv/toolkit/look.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>

#include "kiv/toolkit/logical_font.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/toolkit.h"

namespace kiv {
namespace {

class FormStyle : public QProxyStyle {
 public:
  FormStyle() : QProxyStyle("Fusion") {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_UnderlineShortcut) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return kScrollBarSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

constexpr std::pair<QPalette::ColorRole, SystemColour> kPaletteRoles[] = {
    {QPalette::Window, SystemColour::ButtonFace},
    {QPalette::WindowText, SystemColour::WindowText},
    {QPalette::Base, SystemColour::Window},
    {QPalette::AlternateBase, SystemColour::Light},
    {QPalette::Text, SystemColour::WindowText},
    {QPalette::PlaceholderText, SystemColour::GrayText},
    {QPalette::Button, SystemColour::ButtonFace},
    {QPalette::ButtonText, SystemColour::ButtonText},
    {QPalette::BrightText, SystemColour::ButtonHighlight},
    {QPalette::Light, SystemColour::ButtonHighlight},
    {QPalette::Midlight, SystemColour::Light},
    {QPalette::Mid, SystemColour::ActiveBorder},
    {QPalette::Dark, SystemColour::ButtonShadow},
    {QPalette::Shadow, SystemColour::DarkShadow},
    {QPalette::Highlight, SystemColour::Highlight},
    {QPalette::HighlightedText, SystemColour::HighlightText},
    {QPalette::Link, SystemColour::HotLight},
    {QPalette::ToolTipBase, SystemColour::TipBackground},
    {QPalette::ToolTipText, SystemColour::TipText},
};

}  // namespace

void Install_Look() {
  QApplication::setStyle(new FormStyle);
  QApplication::setFont(Make_Font(Default_Logical_Font()));
  for (auto effect : {Qt::UI_AnimateMenu, Qt::UI_FadeMenu, Qt::UI_AnimateCombo}) {
    QApplication::setEffectEnabled(effect, false);
  }
  Apply_System_Palette();
}

QPalette Palette_For(const SystemColourTable& colours) {
  auto colourOf = [&](SystemColour index) {
    return To_QColor(colours[static_cast<size_t>(index)]);
  };
  QPalette palette;
  for (auto [role, index] : kPaletteRoles) palette.setColor(role, colourOf(index));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, colourOf(SystemColour::GrayText));
  }
  palette.setColor(QPalette::Disabled, QPalette::Base, colourOf(SystemColour::ButtonFace));
  return palette;
}

void Apply_System_Palette() {
  if (Toolkit_Is_Running()) QApplication::setPalette(Palette_For(System_Colours()));
}

void Begin_Wait_Cursor() {
  if (Toolkit_Is_Running()) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void End_Wait_Cursor() {
  if (Toolkit_Is_Running()) QApplication::restoreOverrideCursor();
}

}  // namespace kiv
