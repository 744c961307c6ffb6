// A program object: a window, a container, an item, a menu or a report. See object_registry.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qz/program/numbers.h"
#include "qz/program/object_attr.h"
#include "qz/program/object_container.h"
#include "qz/program/object_item.h"
#include "qz/program/phase.h"

namespace kiv {

struct ChartDef;
struct MenuDef;
struct ObjectDef;

// Holding one keeps the definition alive when its module is replaced.
using ObjectPtr = std::shared_ptr<ObjectDef>;

enum class ObjectClass : uint8_t { Program = 1, Container = 3, Menu = 4, Item = 5 };

enum class ObjectKind : uint8_t {
  None = 0,
  Report = 1,
  Title = 3,
  Footer = 7,
  Block = 10,
  Window = 11,  // also a tab page and a group box's area
  Literal = 12,
  Field = 13,
  Ticker = 17,
  PushButton = 18,
  CheckBox = 20,
  ToolBar = 21,
  RadioButton = 24,
  TabStrip = 25,
  TabContainer = 26,
  Chart = 27,
};

enum class MemberKind : uint8_t { Child = 1, PhaseFunction = 2, Procedure = 3, Nothing = 4 };

// One step of a phase.
struct MemberRef {
  uint8_t flags = 0;
  MemberKind kind{};
  uint32_t id = 0;  // of the child or the procedure, or the phase whose default action runs
  ObjectPtr child;  // when it is stored inside its parent; use Member_Def
  CodeRef code;     // when the procedure is stored inside the object
};

struct PhaseEntry {
  Phase phase{};
  std::vector<MemberRef> members;
};

struct ObjectDef {
  ObjectId id = 0;
  ObjectClass objectClass{};
  ObjectKind kind{};
  std::string name;

  // A record that the object lacks reads as all zeros, so these are always safe to use.
  bool hasAttr = false;
  bool hasContainer = false;
  bool hasItem = false;
  ObjectAttr attr;
  ObjectContainer container;
  ObjectItem item;
  std::shared_ptr<MenuDef> menu;    // set exactly for ObjectClass::Menu
  std::shared_ptr<ChartDef> chart;  // set exactly for ObjectKind::Chart

  std::vector<PhaseEntry> phases;

  bool IsItem() const { return objectClass == ObjectClass::Item; }

  // The first entry of the phase, or null.
  const PhaseEntry* FindPhase(Phase phase) const;
  // The first member of that kind in that entry, or null.
  const MemberRef* FindMember(Phase phase, MemberKind memberKind) const;
};

}  // namespace kiv
