#pragma once

#include "platform/ui/data_exchange.h"

// The choice of how many recovery media follow a copy's data media, a drop-down list of the
// numbers 0 to 9 in the copy-destination and the copy-parameter dialogs. On load the list is filled
// and the member's number selected; on save the member takes the selected number (0 with none).

void DDX_RecoveryMedia(ui::CDataExchange* pDX, int id, int& count);
