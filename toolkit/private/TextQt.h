#pragma once
// Text between the toolkit and Qt, for the toolkit's own .cpp files only: every text handed to
// the screen goes through QStr, every text taken from it through FromQStr.

#include <QString>

#include "System.h"
#include "TextChars.h"

// As the screen shows it (ShownTextUnits): UTF-8 as its characters, any other byte as its
// Windows-1252 character.
inline QString QStr(const String& S) {
  const std::u16string units = ShownTextUnits(S);
  return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}
inline String FromQStr(const QString& S) { return S.toUtf8().toStdString(); }
