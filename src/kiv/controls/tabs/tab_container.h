// The tab container. The controls on its pages are the form's own: a page is a range of control
// ids, shown while the page is current. The program hears of every page that is entered or left,
// and can refuse the leaving.
#pragma once

#include "kiv/forms/control_kinds.h"

class QImage;

namespace kiv {

class Our_CTabCtrl;
struct TabHeaderStyle;

class CVentanaControlFichero : public TabContainer {
 public:
  // A page's display binding carries its index plus this.
  static constexpr int64_t kFirstPageContext = 1;

  using TabContainer::TabContainer;

  void AddPage(ObjectPtr page) override;
  void EndPage(int lastControlId) override;
  void SetTabStrip(ObjectPtr strip, EncodedCoord row, EncodedCoord column) override;
  const ObjectDef* CurrentPageDefinition() const override;
  bool SetPageActive(bool active) override;

  void Create() override;
  void Destroy() override;
  void Unload() override;
  void ApplyStyle() override;
  void Layout() override;
  int FilterKey(KeyCode code) override;
  Redisplayed RedisplayIfItem(const ObjectDef& item) override;

  size_t CurrentPage() const { return current_; }
  // An index that names no page changes nothing.
  void SelectPageIndex(int64_t index);
  // Forwards or backwards, round the ends.
  void TurnPage(int step);
  void RedisplayPage();
  bool HasTips() const;
  std::string TipOf(size_t page) const;

 private:
  struct TabPage {
    ObjectPtr definition;
    int firstControl = 0;
    int lastControl = 0;
    DisplayBindingPtr binding;
    std::string imageName;
    char accelerator = 0;
    // Entered, and not left since.
    bool active = false;
  };

  void CreateWindow();
  void BindPage(size_t index);
  TabHeaderStyle HeaderStyle() const;
  QImage ImageOf(const TabPage& page) const;
  void Enter(TabPage& page);
  bool Leave(TabPage& page);

  Our_CTabCtrl* window_ = nullptr;
  ObjectPtr strip_;
  EncodedCoord paddingRow_ = 0;
  EncodedCoord paddingColumn_ = 0;
  std::vector<TabPage> pages_;
  size_t current_ = 0;
};

}  // namespace kiv
