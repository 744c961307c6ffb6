#include "qz/program/format/object_layout.h"

#include "qz/program/chart_def.h"
#include "qz/program/format/records.h"
#include "qz/program/menu_def.h"
#include "qz/program/object_def.h"

namespace kiv {
namespace {

struct ProcedureSlot {
  CodeRef code;
};

void Describe(Layout& at, ProcedureSlot& slot) { at.Code(0, slot.code); }

struct PositionExpressions {
  CodeRef row;
  CodeRef column;
};

void Describe(Layout& at, PositionExpressions& position) {
  at.Code(4, position.row);
  at.Code(12, position.column);
}

// For the records that an object's class or kind promises.
template <typename T>
void Describe_Promised(Layout& at, size_t offset, std::shared_ptr<T>& record) {
  at.Pointer(offset, record);
  if (!record) record = std::make_shared<T>();
}

}  // namespace

void Describe(Layout& at, KeyEntry& key) {
  ProcedureSlot slot{key.procedure};
  bool hasProcedure = static_cast<bool>(key.procedure);
  at.Number(0, key.keyCode);
  at.Number(2, key.command);
  at.Pointer(4, hasProcedure, slot);
  key.procedure = slot.code;
}

void Describe(Layout& at, ObjectAttr& attr) {
  PositionExpressions position{attr.rowExpression, attr.columnExpression};
  bool hasPosition = position.row || position.column;
  at.Number(2, attr.placeFlags);
  at.Number(4, attr.row);
  at.Number(6, attr.column);
  at.Number(8, attr.height);
  at.Number(10, attr.width);
  at.Number(16, attr.resolvedRow);
  at.Number(18, attr.resolvedColumn);
  at.Number(20, attr.resolvedHeight);
  at.Number(22, attr.resolvedWidth);
  at.Pointer(24, hasPosition, position);
  attr.rowExpression = position.row;
  attr.columnExpression = position.column;
  at.Code(60, attr.value);
  at.Number(68, attr.lookFlags);
  at.Number(70, attr.conditionFlags);
  at.Number(72, attr.modeFlags);
  at.Number(74, attr.optionFlags);
  at.Code(84, attr.typeFilter);
  at.Code(108, attr.enableCondition);
  at.Code(116, attr.hideCondition);
  at.Number(136, attr.menuId);
  at.Number(140, attr.label);
  at.Number(142, attr.dropWidth);

  at.Number(144, attr.maxHeight);
  at.Number(146, attr.maxWidth);
  at.Number(148, attr.rowPercent);
  at.Number(150, attr.columnPercent);
  at.Number(152, attr.heightPercent);
  at.Number(154, attr.widthPercent);
  at.Number(156, attr.alignmentFlags);
  at.Number(158, attr.outlineFlags);
  at.Number(160, attr.rowHeight);
  at.Number(162, attr.rowSpan);
  at.Number(164, attr.columnSpan);
  at.Number(166, attr.gridOption);
  at.Text(168, attr.placementKey);
  at.Code(176, attr.title);
  at.Code(184, attr.icon);
  at.Code(192, attr.skin);
  at.Code(200, attr.image);
  at.Code(208, attr.persistents);
  at.Text(216, attr.columnName);
  at.Code(224, attr.caption);
  at.Code(232, attr.order);
  at.Code(240, attr.initialRow);
  at.Code(248, attr.totals);
  at.Code(256, attr.outlineLevel);
}

void Describe(Layout& at, ObjectContainer& container) {
  at.Number(0, container.flags0);
  at.Number(2, container.flags2);
  at.Number(4, container.flags4);
  at.Number(6, container.flags6);
  at.Number(140, container.boundFile);
  at.Number(142, container.boundView);
  at.Number(152, container.linkedObject);

  at.Array<uint16_t>(156, 160, container.keys);
  at.Array<uint16_t>(158, 168, container.events);
  at.Code(176, container.style);
  at.Text(184, container.fontGroup);
  at.Code(192, container.fontStyle);
  at.Number(200, container.widthPercent);
  at.Number(202, container.minHeight);
  at.Code(204, container.zOrder);
  at.Code(212, container.edge);
  at.Code(220, container.monitor);
  at.Code(228, container.rowStyle);
  at.Code(236, container.framePen);
  at.Code(244, container.secondPen);
  at.Code(252, container.separatorPen);
  at.Code(260, container.alert);
  at.Code(268, container.sortImagePrefix);
  at.Code(276, container.outlineImagePrefix);
  at.Code(284, container.outlineLimit);
  at.Code(292, container.orderOperands);
  at.Code(300, container.speed);
  at.Number(308, container.outputCount);
  at.Number(310, container.rowsPerRecord);
  at.Code(312, container.output);
  at.Text(320, container.formatName);
  at.Array<uint16_t>(328, 332, container.levels);
  at.Number(340, container.frameFlags);
  at.Number(342, container.lineWidth);
}

void Describe(Layout& at, ObjectItem& item) {
  at.Number(0, item.inputFlags);
  at.Number(2, item.checkFlags);
  at.Number(4, item.modeFlags);
  at.Number(6, item.displayFlags);
  at.Number(8, item.optionFlags);
  at.Number(10, item.listFlags);
  at.Number(12, item.stepFlags);
  at.Array<uint16_t>(16, 28, item.keys);
  at.Number(18, item.width);
  at.Number(20, item.caretOffset);
  at.Number(22, item.fontScale);
  at.Number(24, item.minTypedCharacters);
  at.Number(26, item.maxVisibleRows);
  at.Code(36, item.style);
  at.Code(44, item.picture);
  at.Code(52, item.tip);
  at.Code(116, item.options);
  at.Code(132, item.checkCondition);
  at.Text(140, item.fontGroup);
  at.Code(148, item.fontStyle);
  at.Code(224, item.effects);
  at.Number(240, item.zerosToTrim);
  at.Code(244, item.requiredCondition);
  at.Number(252, item.verticalOffset);
  at.Number(254, item.horizontalOffset);
  at.Code(256, item.highlightStyle);
  at.Code(264, item.flashStyle);
  at.Code(272, item.step);

  at.Code(280, item.ranges);
  at.Code(288, item.validationProcedure);
  at.Code(296, item.changeProcedure);
  at.Code(304, item.errorProcedure);
  at.Code(312, item.scale);
  at.Code(320, item.separators);
  at.Code(328, item.currency);
  at.Code(336, item.mode);
  at.Code(344, item.initialValue);
  at.Number(352, item.passwordRules);
  at.Code(356, item.bottomPen);
  at.Code(364, item.rightPen);
  at.Code(372, item.thirdPen);
  at.Code(380, item.numberFormat);
  at.Code(388, item.columnTitle);
  at.Code(396, item.link);
  at.Number(404, item.dataType);
}

void Describe(Layout& at, ObjectDef& object);

void Describe(Layout& at, MemberRef& member) {
  at.Number(0, member.flags);
  at.Number(1, member.kind);
  at.Number(4, member.id);
  at.Next(8);
  if (member.kind == MemberKind::Child) {
    at.Pointer(16, member.child);
  } else {
    at.Code(16, member.code);
  }
  if (member.kind == MemberKind::PhaseFunction) member.id = static_cast<uint16_t>(member.id);
}

void Describe(Layout& at, PhaseEntry& entry) {
  at.Number(0, entry.phase);
  at.Next(4);
  at.Chain(12, entry.members);
}

void Describe(Layout& at, ObjectDef& object) {
  at.Number(0, object.id);
  at.Number(4, object.objectClass);
  at.Number(5, object.kind);
  at.Text(8, object.name);
  if (object.objectClass == ObjectClass::Menu) {
    Describe_Promised(at, 16, object.menu);
  } else {
    at.Pointer(16, object.hasAttr, object.attr);
  }
  at.Pointer(24, object.hasContainer, object.container);
  at.Pointer(32, object.hasItem, object.item);
  if (object.kind == ObjectKind::Chart) Describe_Promised(at, 40, object.chart);
  at.Chain(48, object.phases);
}

std::optional<ObjectDef> Decode_Object(const Record& record) {
  DecodeBudget budget(record.body->size());
  return Layout::Decode<ObjectDef>(record, budget);
}

Record Encode_Object(const ObjectDef& object) { return Layout::Encode(object); }

}  // namespace kiv
