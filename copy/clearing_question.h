#pragma once

// The question asked before a destination medium is cleared. A medium that holds nothing but a set
// of this program gets the short question, Yes by default. Any other medium gets a question that
// names what the clearing is about to delete (the drive's label and size, the number of files and
// folders and their total size, and the set it holds, if any), No by default: a USB disk or a
// stick of the user's files must not go at a press of Return. Only entries the clearing would
// delete are counted (hidden and system entries are not, folders only when subdirectories go too).

// Asks about clearing the drive (letter in either case); IDYES or IDNO.
int AskToClearMedium(char letter, int subdirectories);
