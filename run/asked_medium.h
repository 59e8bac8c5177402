#pragma once

// The medium a disk prompt asks for, made ready where the platform can: a medium the user has put
// in but that is not mounted yet is mounted (see platform/dos/removable_media.h), a stack or images
// drive (see platform/dos/media_stack.h) then holds the medium of that number, and every other
// drive is left to the user. Shared by the copy's and the restore's prompts.

// Called when a prompt for medium number was answered with the drive: 1 when the drive holds the
// medium (or is exchanged by hand); 0, after a message, when the drive could not make it ready.
int InsertAskedMedium(char drive, int number);
