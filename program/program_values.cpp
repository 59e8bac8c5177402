/*
 * Defines the two shared values, both zero until first assigned.
 */
#include "program/program_values.h"

std::int16_t CurrentDrive;
std::int16_t DiskNumber;
