// Translates between Qt's input events and ours.
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "kiv/toolkit/key_stroke.h"

namespace kiv {

Modifiers From_Qt_Modifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers To_Qt_Modifiers(Modifiers modifiers);

KeyStroke Key_Stroke_Of(const QKeyEvent& event);
std::unique_ptr<QKeyEvent> Make_Key_Event(QEvent::Type type, const KeyStroke& stroke);

// The stroke that types a Windows-1252 character.
KeyStroke Stroke_For_Character(char character);
// The stroke of a virtual key, with the character that it types under those modifiers.
KeyStroke Stroke_For_Key(uint16_t key, Modifiers modifiers = {});

// 0 for a button that has no message.
uint32_t Mouse_Message_Of(const QMouseEvent& event);
// Null for a number that is no button message.
std::unique_ptr<QMouseEvent> Make_Mouse_Event(const MouseInput& input, const QWidget& widget);

}  // namespace kiv
