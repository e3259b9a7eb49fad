#pragma once
// Saving a text file so that a failed save never leaves the old file truncated: the text is
// written beside the file (beside the target of a symbolic link) and renamed over it.

#include <functional>

#include "System.h"

class TTextFile;

// Lets Write fill a file made beside FName and renames it over FName's target, through
// ReplaceFileWith (a new file of a name no one can place beforehand, with the old file's
// permissions, owner and attributes, flushed to the disk; a file the user may not write is
// refused). Whatever Write throws passes on (EInOutError naming FName for a failed write),
// with the file beside removed and the old file as it was; a failure of the routine raises
// EInOutError naming what refused.
void SaveTextFileReplacing(const String& FName, const std::function<void(TTextFile&)>& Write);
