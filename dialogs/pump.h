#pragma once

// Lets one waiting window message in while an operation runs: takes the next message of any of the
// program's windows, if there is one, and dispatches it; never waits. This is how a click on a
// progress dialog's Cancel button reaches the view in the middle of a copy or a restore.
void PumpOneMessage();
