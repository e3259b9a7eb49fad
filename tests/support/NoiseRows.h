#pragma once
// A deletion as the sun-noise window makes one, for tests: the record a row number names in the
// database as read now (whatever damaged records stand before it), deleted by its identity. A
// number the reading gives no record under (none, or more than one) is passed on as such, so
// that the deletion refuses it as the window's would.

#include "NoiseDatabase.h"

namespace testsupport {

inline TNoiseDeletion DeleteNoiseRow(int Number, const String& FileName = kNoiseDatabaseFile) {
  const TNoiseDatabase db = ReadNoiseDatabase(FileName);
  const int found = FindNoiseRecord(db, Number);
  TNoiseRecord shown;
  if (found >= 0) shown = db.Records[static_cast<size_t>(found)];
  shown.Number = Number;
  return DeleteNoiseRecord(shown, FileName);
}

}  // namespace testsupport
