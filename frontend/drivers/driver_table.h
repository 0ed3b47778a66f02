// The 13 driver initialisers and the two records per slot that they fill.
#pragma once
#include "frontend/drivers/archiver_driver.h"

namespace orvel {

// The drivers, one per initialiser. L1 and L2 share slot 0, Z1 and Z2 slot 1.
enum DriverId : int {
  kDriverL1,  // LZH through unlha32.dll
  kDriverL2,  // LZH through OVLZH32
  kDriverZ1,  // ZIP through 7-zip32.dll
  kDriverZ2,  // ZIP through unzip32.dll
  kDriver7z,
  kDriverCab,
  kDriverTar,
  kDriverBga,
  kDriverIsh,
  kDriverArj,
  kDriverGca,
  kDriverRar,
  kDriverB2e,
  kDriverCount
};

int SlotOfDriver(DriverId id);

// Routines the driver records point to; registered by the listing, the
// operation executor and the format settings dialogs before the records are
// initialised. Any left null stays null in the records.
struct DriverRoutines {
  FormatListingProc listArchiveMembers;
  FormatListingProc listUnzipArchive;
  FormatListingProc listIshFile;
  RunOperationProc runArchiveOperation;
  RunOperationProc runIshOperation;
  DLGPROC setLzhDialog;
  DLGPROC setZipDialog;
  DLGPROC setSevenZipDialog;
  DLGPROC setCabDialog;
  DLGPROC setTarDialog;
  DLGPROC setBgaDialog;
  void (*resetFolderFilter)();  // called when another driver becomes current
};
DriverRoutines& driverRoutines();

// Fills one record with a driver's initial values. `module` is cleared and
// `writerTwin` left as it is.
void InitializeDriver(DriverId id, ArchiverDriver& record);

// The shared state of the driver layer.
struct DriverState {
  ArchiverDriver* activeDrivers[kSlotCount];
  ArchiverDriver* writerDrivers[kSlotCount];
  DriverId slotDriver[kSlotCount];     // which initialiser filled the slot
  ArchiverDriver* currentDriver;       // null while no library is bound
  ArchiverDriver* currentWriter;
  int currentSlot;                     // -1 when none
  int32_t availableFormats;
  int tarArchiveType;                  // TarGetArchiveType of the last archive TAR accepted, else -1
  int createSlot;                      // default slot for new archives, -1 when none
  wchar_t optionValueName[64];         // driverName + "Option" of the current driver
  bool japaneseInterface;             // Japanese texts: "_J" templates, SetLangueJapanese
};
DriverState& driverState();

// Runs the initialiser of driver id on both records of its slot and ties them.
void InitializeSlot(DriverId id);
// The driver a slot is first initialised with: L1 for slot 0, Z1 or Z2 for
// slot 1 by "Use7ZipForZip", the slot's own driver otherwise.
DriverId FirstDriverOfSlot(int slot);

// Allocates the 22 records and fills them; false (nothing left allocated)
// when an allocation fails.
bool CreateDriverRecords();
void FreeDriverRecords();

}  // namespace orvel
