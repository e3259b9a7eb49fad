#include "DOV_textsave.h"

#include <cerrno>
#include <cstring>

#include "SysUtils.h"
#include "TextFile.h"

void SaveTextFileReplacing(const String& FName, const std::function<void(TTextFile&)>& Write) {
  // The one way a file is replaced: beside the target of a symbolic link, with the old file's
  // permissions, a file the user may not write refused.
  const bool saved = ReplaceFileWith(FName, ".saving", [&Write](const String& Temporary, mode_t) {
    TTextFile f(Temporary);
    try {
      f.Rewrite();
      Write(f);
      f.CloseFile();
    } catch (...) {
      // Closing flushes what is still buffered, which fails again on a full disk: the first
      // failure is the one raised.
      try {
        f.CloseFile();
      } catch (...) {}
      throw;
    }
    return true;
  });
  if (!saved) throw EInOutError("Cannot write file \"" + FName + "\": " + std::strerror(errno));
}
