/*
 * Walks a window definition from the top down and gives the form its controls, finding a maker for
 * a kind of control in a table that must be filled beforehand. An object's encoded position is
 * composed with its container's; items then become controls, while containers subscribe to their
 * events and may add a control or a sizing proposal before their members follow. The walk carries
 * its nesting depth and the tab container being filled, which turns nested windows into pages.
 * Control ids restart before the walk, because pages are recorded as ranges of ids.
 */
#include "kiv/forms/control_factory.h"

#include <map>

#include "kiv/forms/control_kinds.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/events.h"
#include "qz/interpreter/object_position.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

using namespace window_flags;

// ObjectItem::optionFlags
constexpr uint16_t kStartsGroup = 0x0004;
constexpr uint16_t kEndsGroup = 0x1000;

// How much say a control has in whether the form's width can change.
constexpr int kFixedBlockLevel = 1;
constexpr int kTickerOrChartLevel = 2;
constexpr int kBlockLevel = 5;
constexpr int kFinalLevel = 6;

// Created on first use, so registration does not depend on the order in which static objects are
// initialised.
std::map<ControlKind, ControlMaker>& Makers() {
  static std::map<ControlKind, ControlMaker> makers;
  return makers;
}

// An item of another kind gets no control, yet its group flags still count in BuildItem.
std::optional<ControlKind> Kind_Of_Item(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Literal: return ControlKind::Label;
    case ObjectKind::Field: return ControlKind::Field;
    case ObjectKind::PushButton: return ControlKind::PushButton;
    case ObjectKind::RadioButton: return ControlKind::RadioButton;
    case ObjectKind::CheckBox: return ControlKind::CheckBox;
    default: return std::nullopt;
  }
}

bool Is_Left_Out(const ObjectDef& page) {
  return page.attr.conditionFlags & ObjectAttr::kHasHideCondition &&
         Eval_Expr_Int(page.attr.hideCondition) != 0;
}

// Where a container's members are measured from. 0 is for the form itself.
struct Base {
  EncodedCoord row = 0;
  EncodedCoord column = 0;
};

// Positions count from 1, so one is taken off when two are added. A container at row 5 of the form
// gives 1 - 1 + 5 = 5, and its member at row 3 then lands on row 7. A base of 0 ignores the
// position, as the form's own place on the screen does not shift its members.
EncodedCoord Member_Base(EncodedCoord base, int16_t position) {
  return base == 0 ? 1 : base - 1 + position;
}

class ControlBuilder {
 public:
  explicit ControlBuilder(Ventana& form) : form_(form) {}

  void BuildForm(const ObjectPtr& window) { Build(window, {}, true); }

 private:
  // Answers whether the next sibling starts a group.
  bool Build(const ObjectPtr& object, Base base, bool startsGroup) {
    // Comes before the site is made, which reads its coordinates from the same attributes.
    Resolve_Position(object->attr);
    const ObjectAttr& attr = object->attr;
    ControlSite site{object, Compose_Coord(base.row, attr.row, attr.placeFlags & kRowInPercent),
                     Compose_Coord(base.column, attr.column, attr.placeFlags & kColumnInPercent),
                     startsGroup};
    if (object->IsItem()) return BuildItem(std::move(site));
    // Beyond the limit a container is dropped whole, with its members and its subscriptions. This
    // also bounds the recursion.
    if (depth_ < kMaxObjectDepth) {
      ++depth_;
      Subscribe(object);
      BuildContainer(site, base);
      --depth_;
    }
    return false;
  }

  bool BuildItem(ControlSite site) {
    const uint16_t flags = site.definition->item.optionFlags;
    if (flags & kStartsGroup) site.startsGroup = true;
    if (const auto kind = Kind_Of_Item(site.definition->kind)) Add(*kind, site);
    return flags & (kStartsGroup | kEndsGroup);
  }

  void Subscribe(const ObjectPtr& object) {
    const ObjectDef& window = form_.GetDefinition();
    for (EventNumber event : object->container.events) {
      // The form's own events are registered under its id alone; those of a nested container also
      // carry the object.
      if (object.get() == &window) {
        Add_Event_Object(event, window.id);
      } else {
        Add_Event_Item(event, window.id, object);
      }
    }
  }

  void BuildContainer(const ControlSite& site, Base base) {
    const ObjectDef& object = *site.definition;
    // An object of another class adds no control and only passes its position on to its members.
    if (object.objectClass != ObjectClass::Container)
      return BuildMembers(object, base, site.startsGroup);
    switch (object.kind) {
      case ObjectKind::Ticker: return BuildTicker(site);
      case ObjectKind::Block: return BuildBlock(site);
      case ObjectKind::TabContainer: return BuildTabContainer(site);
      case ObjectKind::Window:
        // Without a tab container around it, a window is the form itself or a plain container.
        return tabs_ ? BuildPage(site) : BuildMembers(object, base, site.startsGroup);
      case ObjectKind::ToolBar: Add(ControlKind::ToolBar, site); break;
      case ObjectKind::Chart: AddChart(site); break;
      case ObjectKind::TabStrip:
        if (tabs_) tabs_->SetTabStrip(site.definition, site.row, site.column);
        break;
      default:
        if (object.container.flags0 & kGroupBox) {
          Add(ControlKind::GroupBox, site);
          // The first member starts a new group, whatever came before the box.
          return BuildMembers(object, base, true);
        }
    }
    BuildMembers(object, base, site.startsGroup);
  }

  void BuildMembers(const ObjectDef& object, Base base, bool startsGroup) {
    // On a tab page everything is measured from the page, however deep it lies.
    if (tabs_) base = {};
    const Base inner{Member_Base(base.row, object.attr.row),
                     Member_Base(base.column, object.attr.column)};
    // The answer for one member is handed to the next, so an item that ends a group makes its
    // successor start one.
    for (const ObjectPtr& member : Child_Defs(object))
      startsGroup = Build(member, inner, startsGroup);
  }

  void BuildTicker(const ControlSite& site) {
    // The cast also gives null when no maker was found, and then nothing is registered.
    if (auto* ticker = dynamic_cast<Ticker*>(Add(ControlKind::Ticker, site)))
      Register_Ticker(*ticker);
    form_.ProposeWidthStretch(true, kTickerOrChartLevel);
    LoadMembers(*site.definition);
  }

  void BuildBlock(const ControlSite& site) {
    Add(ControlKind::Block, site);
    const ObjectContainer& block = site.definition->container;
    if (Has_All(block.flags4, kFixedSize)) {
      form_.SetSizingMode(SizingMode::Fixed);
      form_.ProposeWidthStretch(false, kFixedBlockLevel);
    } else {
      form_.SetSizingMode(SizingMode::Resizable);
      // The proposal that follows is still made in this case, at a level below this one.
      if ((block.flags6 & kBlockWidthMask) == kBlockDecidesWidth) {
        form_.ProposeWidthStretch(false, kFinalLevel);
      }
      form_.ProposeWidthStretch(!(block.flags4 & kFixedWidth), kBlockLevel);
    }
    LoadMembers(*site.definition);
  }

  void AddChart(const ControlSite& site) {
    Add(ControlKind::Chart, site);
    if (site.definition->container.flags0 & kChartKeepsSize) return;
    form_.SetSizingMode(SizingMode::Resizable);
    form_.ProposeWidthStretch(true, kTickerOrChartLevel);
  }

  void BuildTabContainer(const ControlSite& site) {
    auto* container = dynamic_cast<TabContainer*>(Add(ControlKind::TabContainer, site));
    // The outer container is put back afterwards, so that tab containers can be nested. If this
    // one could not be made, tabs_ is null and its windows are built as plain containers.
    TabContainer* outer = std::exchange(tabs_, container);
    BuildMembers(*site.definition, {}, site.startsGroup);
    tabs_ = outer;
  }

  void BuildPage(const ControlSite& site) {
    // The condition is evaluated once, while the form is built; a page left out gets neither a tab
    // nor controls.
    if (Is_Left_Out(*site.definition)) return;
    tabs_->AddPage(site.definition);
    BuildMembers(*site.definition, {}, site.startsGroup);
    // Must follow the members, whose ids make up the page. If the last id was 4 at AddPage and the
    // members took 5 to 7, the page ends at 7.
    tabs_->EndPage(Last_Control_Id());
  }

  // The timer and the network find only what is loaded already.
  static void LoadMembers(const ObjectDef& object) { Child_Defs(object); }

  // The form owns the control, and the pointer is only borrowed. A kind without a maker is
  // reported and yields null, and the walk goes on.
  CVentanaControl* Add(ControlKind kind, const ControlSite& site) {
    const auto maker = Makers().find(kind);
    if (maker != Makers().end()) return &form_.AddControl(maker->second(site));
    Show_Error_Text(RuntimeError::WindowNotOpen, site.definition->name + ": ");
    return nullptr;
  }

  Ventana& form_;
  TabContainer* tabs_ = nullptr;
  int depth_ = 0;
};

}  // namespace

void Register_Control_Maker(ControlKind kind, ControlMaker maker) {
  Makers()[kind] = std::move(maker);
}

void Build_Controls(Ventana& form) {
  Reset_Control_Ids();
  ControlBuilder(form).BuildForm(form.SharedDefinition());
}

}  // namespace kiv
