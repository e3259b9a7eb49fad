#include "DOV_textsave.h"

#include <cerrno>

#include "SysUtils.h"
#include "TextFile.h"

void SaveTextFileReplacing(const String& FName, const std::function<void(TTextFile&)>& Write) {
  // The one way a file is replaced: into a file made beside the target of a symbolic link,
  // with the old file's permissions, owner and attributes, flushed, then renamed.
  const bool saved = ReplaceFileWith(FName, [&Write, &FName](int Fd) {
    TTextFile f(FName);
    try {
      f.RewriteOpen(Fd);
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
  if (!saved)
    throw EInOutError("Cannot write file \"" + FName + "\": " + LastWriteFailureText(), errno);
}
