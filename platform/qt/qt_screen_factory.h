#pragma once

#include <memory>

#include "platform/ui/screen.h"

// The real screen: the program's windows on Qt 6 Widgets. Creates the Qt application object unless
// one exists already; argc and argv must outlive the screen, as Qt requires.

namespace qtscreen {

std::unique_ptr<ui::Screen> CreateQtScreen(int& argc, char** argv);

} // namespace qtscreen
