#pragma once

#include "platform/ui/win_types.h"

// The window messages by which a progress dialog tells the view that the user cancelled. Both
// carry wParam 2 (the cancel result) and lParam 0; the view's handlers ignore them.

inline constexpr ui::UINT WM_CANCEL_PROCESSING = ui::WM_USER + 5;
inline constexpr ui::UINT WM_CANCEL_DELETING = ui::WM_USER + 6;
