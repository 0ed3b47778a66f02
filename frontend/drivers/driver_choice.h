// Choosing the driver for a file: the type guess by extension, the checks of
// the libraries in the order of the guessed row, selecting a slot, and the
// rules for writing and creating.
#pragma once
#include "frontend/drivers/archiver_driver.h"

namespace orvel {

// A slot 0 to 10, kGuessPicture for a picture file, kGuessNoMatch otherwise.
int GuessArchiveType(const wchar_t* path);
// True when some driver accepts the file; that driver is then current. On
// false the previously current driver is current again.
bool ChooseDriver(const wchar_t* path);
// Loads and binds the slot's library and makes it current.
bool SelectDriver(int slot);
// The record the command of an operation (OperationCode) is built from.
ArchiverDriver* WriterFor(wchar_t operation);
// The guessed slot of a file name when its writer can create archives, else -1.
int CreatableType(const wchar_t* name);
// The requested slot when its writer can create archives, else the lowest
// such slot, else -1.
int DefaultCreateSlot(int requestedSlot);

}  // namespace orvel
