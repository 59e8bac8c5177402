#pragma once

#include "platform/ui/resource_types.h"

// A small resource set for the framework's tests: a frame (menu, accelerators and the template
// string of id 1), a form page 10 with two buttons, a modal dialog 20 with a check box, a sorted
// drive list and a combo box with an edit field, and a modeless dialog 30 that shows on creation with a static and a
// Cancel button.

namespace test {

inline constexpr int kFrame = 1;
inline constexpr int kPage = 10;
inline constexpr int kModal = 20;
inline constexpr int kModeless = 30;

// Menu commands of the frame; each is handled by one object of the routing chain (see the tests).
inline constexpr int kCmdView = 201;
inline constexpr int kCmdDocument = 202;
inline constexpr int kCmdFrame = 203;
inline constexpr int kCmdApp = 204;
inline constexpr int kCmdBoth = 205;
inline constexpr int kCmdNobody = 206;
// Posts one message to the view and sends it another (see the tests).
inline constexpr int kCmdOrder = 207;

// Buttons of the page: kPageButton is the view's command, kPageOther the application's.
inline constexpr int kPageButton = 201;
inline constexpr int kPageOther = 210;

// Controls of the dialogs.
inline constexpr int kCheck = 21;
inline constexpr int kCombo = 22;
inline constexpr int kEditCombo = 23;
inline constexpr int kStatic = 31;
// An edit field the modeless dialog keeps hidden.
inline constexpr int kHiddenEdit = 32;

const ui::ResourceSet& TestResources();

} // namespace test
